// Fuzz target for the database expression parser: the input is an expression text (UTF-8),
// parsed against a small file of every field type, evaluated on each record, and used for a
// search and a replacement.
#include "database/ODFFile.h"
#include "database/ODFFormula.h"
#include "FuzzFiles.h"
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

namespace {

using namespace pimoli;

using namespace pimoli::fuzz;

std::unique_ptr<TODFFile> MakeHost()
{
    auto s = std::make_unique<TODFStructure>();
    s->Add(ftString, "NAME", 10, 0);
    s->Add(ftChar, "C", 0, 0);
    s->Add(ftLongint, "NUM", 0, 0);
    s->Add(ftReal, "R", 0, 2);
    s->Add(ftLogical, "FLAG", 0, 0);
    s->Add(ftDate, "D", 0, 0);
    s->Add(ftMemo, "M", 0, 0);
    s->Add(ftExtended, "E", 0, 3);
    s->Add(ftUnicode, "U", 20, 0);
    s->UpdatePosition();
    auto f = TODFFile::CreateNew(Folder().filePath("expr.odf"), std::move(s));
    for (int i = 1; i <= 3; ++i) {
        f->AppendBlank();
        f->SetStringValue("NAME", QStringLiteral("n%1").arg(i));
        f->SetFc("C", uint8_t('a' + i));
        f->SetFl("NUM", i * 7);
        f->SetFr("R", i / 4.0);
        f->SetFlog("FLAG", i % 2);
        f->SetFd("D", TODFDate{uint16_t(2020 + i), uint8_t(i), uint8_t(i)});
        f->SetFe("E", -i * 1.5);
        f->SetFu("U", QStringLiteral("chữ %1").arg(i));
    }
    f->Flush();
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (!Folder().isValid() || Size > 4096) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    std::unique_ptr<TODFFile> f = MakeHost();
    auto formula = ParseODFFormula(f.get(), text);
    for (uint32_t p = 1; p <= f->Reccount(); ++p) {
        f->Go(p);
        double v = 0;
        QString s;
        formula->GetValue(v, s);
    }
    f->Find(text);
    f->FindNext();
    f->Replace("NAME", text, text);
    f->Replace("NUM", text, QString());
    return 0;
}
