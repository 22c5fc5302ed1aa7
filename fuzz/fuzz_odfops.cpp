// Fuzz target for sequences of database operations. Each input makes a fresh data file of a
// fixed structure (text, number, real, date, logical and memo fields) and a second file keyed
// by number that can follow it, then reads its bytes as a bounded list of steps: appends and
// inserts, edits of the current record, moves, memo writes (some under a file size limit),
// flushes, indexes, filters, finds, replaces, compactions, removals, related files, archives
// and reopening; a second object on the same file that edits records while the first holds
// it; new files, copies and structure copies aimed at the open files. A model keeps what the
// file must hold: the record buffer reaches the file at write-back (moves, flushes, appends,
// inserts, filter and index changes, destruction), memo data at once. Filter and index
// changes, index builds and compactions also run under a file size limit below the current
// record, where a refused write-back must change nothing. After every step the file is opened
// a second time and every record read back against the model; a mismatch aborts with a message.
#include "database/ODFFile.h"
#include "database/ODFIndex.h"
#include "database/ODFilter.h"
#include "FuzzCommon.h"
#include "FuzzFiles.h"
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace pimoli;
using namespace pimoli::fuzz;

constexpr int MaxSteps = 64;
constexpr size_t MaxRecords = 40;
constexpr uint32_t MaxMemo = 2048;
constexpr int NameLength = 12;

[[noreturn]] void Fail(const char* What, long A = 0, long B = 0)
{
    std::fprintf(stderr, "odfops: %s (%ld, %ld)\n", What, A, B);
    std::abort();
}

void Expect(bool Ok, const char* What, long A = 0, long B = 0)
{
    if (!Ok) Fail(What, A, B);
}

// ODFOPS_TRACE=1 prints each step as it is done.
bool Trace()
{
    static const bool on = std::getenv("ODFOPS_TRACE") != nullptr;
    return on;
}

using TReader = TByteReader;

// What one record holds, as the model knows it.
struct TRec {
    QByteArray Name;
    int32_t Num = 0;
    double Real = 0;
    uint32_t Date = 0;
    bool Logical = false;
    bool Deleted = false;
    QByteArray Memo;
    bool HasChain = false;    // the reference names a chain in the memo file
    bool MemoUnknown = false; // its chain was freed while the new reference waits in the buffer
};

// The soft file size limit for the life of the object; writes past it fail (SIGXFSZ ignored).
class TSizeLimit {
public:
    explicit TSizeLimit(qint64 Limit)
    {
        if (Limit < 0 || getrlimit(RLIMIT_FSIZE, &FOld) != 0) return;
        rlimit l = FOld;
        l.rlim_cur = rlim_t(Limit);
        if (FOld.rlim_max != RLIM_INFINITY && l.rlim_cur > FOld.rlim_max) l.rlim_cur = FOld.rlim_max;
        FOn = setrlimit(RLIMIT_FSIZE, &l) == 0;
    }
    ~TSizeLimit()
    {
        if (FOn) setrlimit(RLIMIT_FSIZE, &FOld);
    }
    TSizeLimit(const TSizeLimit&) = delete;
    TSizeLimit& operator=(const TSizeLimit&) = delete;

private:
    rlimit FOld{};
    bool FOn = false;
};

const char* const Fields[] = {"NAME", "NUM", "R", "D", "L", "M"};

QByteArray Text(TReader& In, int MaxLength)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const int n = In.Byte() % (MaxLength + 1);
    QByteArray t;
    for (int i = 0; i < n; ++i) t.append(letters[In.Byte() % (sizeof letters - 1)]);
    return t;
}

class TSession {
public:
    explicit TSession(TReader& In) : FIn(In)
    {
        for (const char* name : {"m.odf", "m.odm", "m.idx", "m.flt", "m.oda", "r.odf", "r.odm", "c.odf", "c.odm"})
            QFile::remove(PathOf(name));
        auto s = std::make_unique<TODFStructure>();
        s->Add(ftString, "NAME", NameLength, 0);
        s->Add(ftLongint, "NUM", 0, 0);
        s->Add(ftReal, "R", 0, 2);
        s->Add(ftDate, "D", 0, 0);
        s->Add(ftLogical, "L", 0, 0);
        s->Add(ftMemo, "M", 0, 0);
        s->UpdatePosition();
        F = TODFFile::CreateNew(PathOf("m.odf"), std::move(s));
        Expect(F->State() == 0, "the data file could not be made");
        // The follower: even keys 0, 2, 4 ... in order, as a binary search over it needs.
        auto r = std::make_unique<TODFStructure>();
        r->Add(ftLongint, "NUM", 0, 0);
        r->Add(ftString, "TAG", 6, 0);
        r->UpdatePosition();
        Rel = TODFFile::CreateNew(PathOf("r.odf"), std::move(r));
        const int keys = 1 + In.Byte() % 6;
        for (int i = 0; i < keys; ++i) {
            Rel->AppendBlank();
            Rel->SetFl("NUM", 2 * i);
            Rel->SetStringValue("TAG", QStringLiteral("t%1").arg(i));
            RelNums.push_back(2 * i);
        }
        Rel->Flush();
    }

    ~TSession()
    {
        if (F) F->SetRelation(nullptr, QString());
        G.reset();
    }

    void Run()
    {
        for (int step = 0; step < MaxSteps && !FIn.AtEnd(); ++step) {
            FStep = step;
            const int kind = FIn.Byte() % 29;
            Step(kind);
            if (Trace()) std::fprintf(stderr, "step %d kind %d: record %u of %zu\n", step, kind, Cur, Recs.size());
            Check();
        }
        G.reset();
        F.reset();
        Commit();
        Check();
    }

private:
    TReader& FIn;
    std::unique_ptr<TODFFile> F;
    std::unique_ptr<TODFFile> Rel;
    std::unique_ptr<TODFFile> G; // a second object on the data file
    std::vector<int32_t> RelNums;
    bool RelOn = false;
    std::vector<TRec> Recs; // what the data file holds, record by record
    TRec Buf;               // what the record buffer holds
    uint32_t Cur = 0;       // the record in the buffer, 0 none
    int FStep = 0;
    QString FLastFind;

    // The buffer reached the file.
    void Commit()
    {
        if (Cur == 0 || Cur > Recs.size()) return;
        Buf.MemoUnknown = false;
        Recs[Cur - 1] = Buf;
    }

    // The buffer was read from the file.
    void Reload()
    {
        Cur = F->Position();
        Expect(Cur <= Recs.size(), "current record beyond the records", long(Cur), long(Recs.size()));
        Buf = Cur ? Recs[Cur - 1] : TRec{};
    }

    uint32_t MapPosition(uint32_t P) const
    {
        if (F->Filter() && F->UseFilter()) P = P <= F->Filter()->Quantity() ? F->Filter()->RecordAt(P) : 0;
        if (F->Index()) P = F->Index()->RecordAt(P);
        return P <= Recs.size() ? P : 0;
    }

    bool Ordered() const { return !(F->Filter() && F->UseFilter()) && !F->Index(); }

    static void Compare(const TODFFile& File, const TRec& R, bool Memo, bool Deleted, const char* Where, long At)
    {
        Expect(File.GetFs("NAME") == R.Name, Where, At, 1);
        Expect(File.GetFl("NUM") == R.Num, Where, At, 2);
        Expect(File.GetFr("R") == R.Real, Where, At, 3);
        Expect(File.GetFd("D").Packed() == R.Date, Where, At, 4);
        Expect(File.GetFlog("L") == R.Logical, Where, At, 5);
        if (Deleted) Expect(File.Deleted() == R.Deleted, Where, At, 6);
        if (Memo && !R.MemoUnknown) Expect(File.ReadFromMemo("M") == R.Memo, Where, At, 7);
    }

    void Check()
    {
        if (F) Expect(F->State() == 0, "the data file is not open", FStep);
        if (F && Cur) {
            Expect(F->Position() == Cur, "the current record moved unseen", long(F->Position()), long(Cur));
            Compare(*F, Buf, true, true, "the record buffer differs from the model", FStep);
        }
        TODFFile second(PathOf("m.odf"), 0);
        Expect(second.State() == 0, "the data file does not open again", FStep);
        Expect(second.FullReccount() == Recs.size(), "record count on file", long(second.FullReccount()),
               long(Recs.size()));
        for (uint32_t i = 1; i <= Recs.size(); ++i) {
            second.Go(i);
            Expect(second.Position() == i, "record not reached", long(i));
            Compare(second, Recs[i - 1], true, true, "a committed record reads back otherwise", long(i));
        }
    }

    // Runs Do under a file size limit or not, as the next byte says: past the file's end, or
    // with Below anywhere from its start (so that writes inside it fail too).
    void Limited(const QString& File, const std::function<void()>& Do, bool Below = false)
    {
        const uint8_t b = FIn.Byte();
        if (b < 128) {
            Do();
            return;
        }
        const qint64 size = QFileInfo(File).size();
        const qint64 limit = Below && (b & 64) ? size * (b & 63) / 64 : size + (b & 63) * 16;
        if (Trace()) std::fprintf(stderr, "  file size limit %lld\n", limit);
        TSizeLimit on(limit);
        Do();
    }

    void Step(int Kind)
    {
        switch (Kind) {
        case 0: Append(); break;
        case 1: Insert(); break;
        case 2: case 3: Move(); break;
        case 4: EditName(); break;
        case 5: EditNumber(); break;
        case 6: EditReal(); break;
        case 7: EditDate(); break;
        case 8: EditLogical(); break;
        case 9: EditDeleted(); break;
        case 10: case 11: SaveMemo(); break;
        case 12: DeleteMemo(); break;
        case 13: F->Flush(); Commit(); break;
        case 14: IndexOn(); break;
        case 15: Index(); break;
        case 16: Filter(); break;
        case 17: Find(); break;
        case 18: F->Flush(); Commit(); F->FindNext(); Reload(); break;
        case 19: Replace(); break;
        case 20: Compact(); break;
        case 21: Remove(); break;
        case 22: Relate(); break;
        case 23: CompactFollower(); break;
        case 24: Archive(); break;
        case 25: Reopen(); break;
        case 26: SecondObject(); break;
        case 27: SecondEdit(); break;
        default: OntoOpenFiles(); break;
        }
    }

    QByteArray Row() const
    {
        uint32_t n = 0;
        const uint8_t* p = F->GetRowBuffer(&n);
        return QByteArray(reinterpret_cast<const char*>(p), qsizetype(n));
    }

    // The bytes of record Rec as the data file holds them; empty when it has no such record.
    QByteArray OnFile(uint32_t Rec) const
    {
        TODFFile s(PathOf("m.odf"), 0);
        if (s.State() != 0 || Rec == 0 || Rec > s.FullReccount() || !s.Go(Rec)) return {};
        uint32_t n = 0;
        const uint8_t* p = s.GetRowBuffer(&n);
        return QByteArray(reinterpret_cast<const char*>(p), qsizetype(n));
    }

    // Runs an operation that writes the current record back before it changes the file's order
    // (under a limit or not). Reported is what the operation gave: whether it reported a failure.
    // A write-back that was needed and did not reach the file must have been reported, and must
    // leave the record current with its changes; otherwise the buffer reached the file. Renumber
    // is given by an operation that numbers the records anew when it succeeds (a compaction): the
    // record is not looked up after a success, and Renumber changes the model before the record
    // now current is read.
    void WritingBack(const std::function<bool()>& Do, const std::function<void()>& Renumber = {})
    {
        const uint32_t cur = Cur;
        const QByteArray row = Row();
        const bool dirty = cur && OnFile(cur) != row;
        bool failed = false;
        Limited(PathOf("m.odf"), [&] { failed = Do(); }, true);
        if (dirty && (failed || !Renumber) && OnFile(cur) != row) {
            if (Trace()) std::fprintf(stderr, "  write-back refused\n");
            Expect(failed, "a refused write-back is not reported", long(cur));
            Expect(F->Position() == cur && Row() == row, "a refused write-back lost the record", long(cur));
            return;
        }
        Commit();
        if (Renumber) Renumber();
        Reload();
    }

    // Opens or closes the second object on the data file.
    void SecondObject()
    {
        if (G) {
            G.reset();
            return;
        }
        G = std::make_unique<TODFFile>(PathOf("m.odf"), 2 | 0x40);
        Expect(G->State() == 0, "a second object does not open the data file");
    }

    // The second object writes a name into a record that the first does not hold in its buffer.
    void SecondEdit()
    {
        const QByteArray t = Text(FIn, NameLength);
        const uint32_t rec = 1 + FIn.Byte() % 64;
        if (!G || rec == Cur || rec > Recs.size() || rec > G->FullReccount()) return;
        Expect(G->Go(rec), "the second object does not move", long(rec));
        G->SetFs("NAME", t);
        if (G->Flush()) Recs[rec - 1].Name = t;
    }

    // New files, copies and structure copies named like the open files are refused and change
    // nothing; a copy into a file of its own copies the records.
    void OntoOpenFiles()
    {
        const uint8_t b = FIn.Byte();
        switch (b % 5) {
        case 0: {
            auto s = std::make_unique<TODFStructure>();
            s->Add(ftLongint, "NUM", 0, 0);
            s->Add(ftMemo, "M", 0, 0);
            s->UpdatePosition();
            const char* name = b & 8 ? "m.odf" : "m.odm";
            Expect(TODFFile::CreateNew(PathOf(name), std::move(s))->State() == -1, "CreateNew over an open file");
            break;
        }
        case 1: Expect(!Rel->CopyTo(PathOf("m.odf")), "CopyTo over an open file"); break;
        case 2: Expect(!F->CopyStructureTo(PathOf(b & 8 ? "r.odf" : "m.odm")), "CopyStructureTo over an open file"); break;
        case 3: Expect(!F->CopyTo(PathOf("m.odf")), "CopyTo over itself"); break;
        default: {
            const uint32_t count = F->Reccount();
            std::vector<uint32_t> order;
            for (uint32_t p = 1; p <= count; ++p) order.push_back(MapPosition(p));
            bool copied = false;
            if (count > 0) {
                WritingBack([&] {
                    copied = F->CopyTo(PathOf("c.odf"));
                    return !copied;
                });
            } else {
                // No position to go to, so nothing is written back: the buffer keeps its changes.
                const QByteArray row = Row();
                const uint32_t at = F->Position();
                Limited(PathOf("m.odf"), [&] { copied = F->CopyTo(PathOf("c.odf")); }, true);
                Expect(F->Position() == at && Row() == row, "a copy of no records changed the record buffer");
            }
            if (!copied) break;
            TODFFile c(PathOf("c.odf"), 0);
            Expect(c.State() == 0 && c.FullReccount() == count, "the copy does not open", long(c.FullReccount()));
            for (uint32_t i = 1; i <= count; ++i) {
                c.Go(i);
                const TRec blank;
                Compare(c, order[i - 1] ? Recs[order[i - 1] - 1] : blank, false, false, "a copied record differs", long(i));
            }
            break;
        }
        }
    }

    void Append()
    {
        if (Recs.size() >= MaxRecords) return;
        bool ok = false;
        Limited(PathOf("m.odf"), [&] { ok = F->AppendBlank(); });
        Appended(ok);
    }

    // AppendBlank (or InsertBlank on an empty file) gave Ok.
    void Appended(bool Ok)
    {
        Commit();
        if (!Ok) return; // a refused append leaves the current record and its buffer as they were
        Buf = TRec{};
        Recs.push_back(TRec{});
        Cur = uint32_t(Recs.size());
        Expect(F->Position() == Cur, "AppendBlank does not make the new record current", long(F->Position()));
    }

    void Insert()
    {
        if (Recs.size() >= MaxRecords) return;
        if (Cur == 0) {
            const bool ok = F->InsertBlank();
            if (!Recs.empty()) Expect(!ok, "InsertBlank without a current record");
            else Appended(ok);
            return;
        }
        bool ok = false;
        Limited(PathOf("m.odf"), [&] { ok = F->InsertBlank(); });
        Commit();
        if (!ok) return;
        Recs.insert(Recs.begin() + (Cur - 1), TRec{});
        Buf = TRec{};
    }

    void Move()
    {
        const uint32_t count = F->Reccount();
        const uint32_t n = FIn.Byte() % (count + 2);
        F->Go(n);
        if (n < 1 || n > count) return;
        Commit();
        Reload();
        if (Ordered()) Expect(Cur == n, "Go reaches another record", long(Cur), long(n));
        if (RelOn && Cur && Rel->State() == 0)
            for (int32_t k : RelNums)
                if (k == Buf.Num) Expect(Rel->GetFl("NUM") == k, "the related file does not follow", k);
    }

    void EditName()
    {
        const QByteArray t = Text(FIn, NameLength + 2);
        if (FIn.Byte() & 1) F->SetStringValue("NAME", QString::fromLatin1(t));
        else F->SetFs("NAME", t);
        if (Cur) Buf.Name = t.left(NameLength);
    }

    void EditNumber()
    {
        const int32_t v = int16_t(FIn.Word());
        if (FIn.Byte() & 1) F->SetFl("NUM", v);
        else F->SetValue("NUM", QVariant(v));
        if (Cur) Buf.Num = v;
    }

    void EditReal()
    {
        const double v = int8_t(FIn.Byte()) / 4.0; // quarters are exact in six bytes
        if (FIn.Byte() & 1) F->SetFr("R", v);
        else F->SetValue("R", QVariant(v));
        if (Cur) Buf.Real = v;
    }

    void EditDate()
    {
        const uint8_t b = FIn.Byte();
        TODFDate d{uint16_t(1990 + b % 40), uint8_t(1 + FIn.Byte() % 12), uint8_t(1 + FIn.Byte() % 28)};
        if (b >= 240) d = TODFDate::FromPacked(uint32_t(FIn.Word()) | uint32_t(FIn.Word()) << 16);
        F->SetFd("D", d);
        if (Cur) Buf.Date = d.Packed();
    }

    void EditLogical()
    {
        const bool v = FIn.Byte() & 1;
        if (FIn.Byte() & 1) F->SetFlog("L", v);
        else F->SetValue("L", QVariant(v));
        if (Cur) Buf.Logical = v;
    }

    void EditDeleted()
    {
        const bool v = FIn.Byte() & 1;
        F->SetDeleted(v);
        if (Cur) Buf.Deleted = v;
    }

    void SaveMemo()
    {
        const uint32_t size = FIn.Word() % (MaxMemo + 1);
        const uint16_t style = uint16_t(1 + FIn.Byte() % 17);
        const uint8_t seed = FIn.Byte();
        QByteArray data(qsizetype(size), '\0');
        for (uint32_t i = 0; i < size; ++i) data[qsizetype(i)] = char(seed + i * 7 + (i >> 8) + FStep * 13);
        int r = 0;
        Limited(PathOf("m.odm"), [&] { r = F->SaveToMemo("M", data.constData(), size, style); });
        if (Trace()) std::fprintf(stderr, "  memo of %u bytes: %d\n", size, r);
        if (Cur == 0) {
            Expect(r == -1, "SaveToMemo without a current record");
            return;
        }
        if (r != 0) return; // refused: the reference and its memo stay as they were
        if (Buf.HasChain) Recs[Cur - 1].MemoUnknown |= Recs[Cur - 1].HasChain;
        Buf.Memo = data;
        Buf.HasChain = true;
    }

    void DeleteMemo()
    {
        const bool ok = F->DeleteMemo("M");
        if (Cur == 0) {
            Expect(!ok, "DeleteMemo without a current record");
            return;
        }
        Expect(ok, "DeleteMemo refused");
        if (Buf.HasChain) Recs[Cur - 1].MemoUnknown |= Recs[Cur - 1].HasChain;
        Buf.Memo.clear();
        Buf.HasChain = false;
    }

    void IndexOn()
    {
        const char* field = Fields[FIn.Byte() % 6];
        const TIndexOptions options = TIndexOptions(FIn.Byte() & 3);
        WritingBack([&] { return F->IndexOn(field, PathOf("m.idx"), options) != 0; });
    }

    void Index()
    {
        const uint8_t b = FIn.Byte();
        if (b % 3 == 0) {
            F->RemoveIndex();
            return;
        }
        WritingBack([&] { return !F->SetIndex(PathOf("m.idx"), b % 3 == 1); });
    }

    void Filter()
    {
        const uint8_t b = FIn.Byte();
        if (b % 4 == 0) {
            F->SetUseFilter(!F->UseFilter());
            return;
        }
        if (b % 4 == 1) {
            WritingBack([&] { return !F->SetFilterTo(QString()); });
        } else {
            {
                auto filter = TODFFilter::Create(PathOf("m.flt"));
                const int n = FIn.Byte() % 9;
                for (int i = 0; i < n; ++i) filter->Write(FIn.Byte() % uint32_t(Recs.size() + 3));
            }
            WritingBack([&] { return !F->SetFilterTo(PathOf("m.flt")); });
        }
    }

    QString Expression(int* Number)
    {
        const uint8_t b = FIn.Byte();
        const int n = FIn.Byte() % 40;
        const QString t = QString::fromLatin1(Text(FIn, 8));
        *Number = -1;
        switch (b % 10) {
        case 0: *Number = n; return QStringLiteral("NUM=%1").arg(n);
        case 1: return QStringLiteral("NAME=\"%1\"").arg(t);
        case 2: return QStringLiteral("NUM>%1&L").arg(n);
        case 3: return QStringLiteral("LEFT(NAME,%1)=\"%2\"").arg(n % 4).arg(t.left(3));
        case 4: return QStringLiteral("R>=%1|YEAR(D)=%2").arg(n).arg(1990 + n);
        case 5: return QStringLiteral("SUM(NUM)>%1").arg(n);
        case 6: return QStringLiteral("RECNO()=%1").arg(n);
        case 7: return QStringLiteral("A%1.NUM=%2").arg(1 + n % 4).arg(n);
        case 8: return QStringLiteral("NUM=%1").arg(n) + t;
        default: {
            QString raw;
            const int len = FIn.Byte() % 25;
            for (int i = 0; i < len; ++i) raw.append(QChar(32 + FIn.Byte() % 95));
            return raw;
        }
        }
    }

    void Find()
    {
        int number = -1;
        const QString expr = Expression(&number);
        F->Flush();
        Commit();
        const uint32_t found = F->Find(expr);
        Reload();
        if (number < 0 || !Ordered()) return;
        uint32_t want = Recs.empty() && number == 0 ? 1 : 0; // an empty file evaluates its blank buffer
        for (uint32_t i = 1; i <= Recs.size() && want == 0; ++i)
            if (Recs[i - 1].Num == number) want = i;
        Expect(found == want, "Find gives another record", long(found), long(want));
    }

    // Replacements whose effect the model can work out: a number added, a comparison stored, a
    // text written; with or without a criteria.
    void Replace()
    {
        const uint8_t b = FIn.Byte();
        const int k = FIn.Byte() % 50, k2 = FIn.Byte() % 50;
        QByteArray t = Text(FIn, NameLength);
        if (t.isEmpty()) t = "x";
        const int form = b % 3, crit = (b / 3) % 3;
        static const char* const fields[] = {"NUM", "L", "NAME"};
        const QString rep = form == 0   ? QStringLiteral("NUM+%1").arg(k)
                            : form == 1 ? QStringLiteral("NUM>%1").arg(k)
                                        : QStringLiteral("\"%1\"").arg(QString::fromLatin1(t));
        const QString criteria = crit == 0 ? QString() : crit == 1 ? QStringLiteral("NUM>%1").arg(k2) : QStringLiteral("L");
        F->Flush();
        Commit();
        const uint32_t count = F->Reccount();
        int want = 0;
        for (uint32_t p = 1; p <= count; ++p) {
            const uint32_t phys = MapPosition(p);
            if (phys == 0) continue;
            TRec& r = Recs[phys - 1];
            if (crit == 1 && !(r.Num > k2)) continue;
            if (crit == 2 && !r.Logical) continue;
            // Every write counts, whether it changes the field or not.
            if (form == 0) r.Num += k;
            else if (form == 1) r.Logical = r.Num > k;
            else r.Name = t;
            ++want;
        }
        const int written = F->Replace(fields[form], rep, criteria);
        F->Flush();
        Reload();
        Expect(written == want, "Replace writes another number of records", written, want);
    }

    void Compact()
    {
        int r = 0;
        const bool shared = G != nullptr;
        const bool deleted = F->Header().hdfDeleteds != 0;
        WritingBack([&] { return (r = F->Compact()) != 0; },
                    [&] {
                        if (r == 0) std::erase_if(Recs, [](const TRec& R) { return R.Deleted; });
                    });
        if (shared && deleted) Expect(r == -4, "Compact while a second object holds the file", r);
    }

    void Remove()
    {
        if (Cur == 0) {
            F->Remove();
            return;
        }
        if (Buf.HasChain) Recs[Cur - 1].MemoUnknown |= Recs[Cur - 1].HasChain;
        Buf.Memo.clear();
        Buf.HasChain = false;
        Buf.Deleted = true;
        F->Remove();
        if (F->Reccount() == 0) return; // no Go(1): the record waits in the buffer
        Commit();
        Reload();
    }

    void Relate()
    {
        RelOn = FIn.Byte() & 1;
        Expect(RelOn ? F->SetRelation(Rel.get(), "NUM") : F->SetRelation(nullptr, QString()), "SetRelation refused");
    }

    // The follower loses a record and is compacted while the data file still leads it.
    void CompactFollower()
    {
        if (RelNums.empty() || Rel->State() != 0) return;
        const uint32_t j = 1 + FIn.Byte() % uint32_t(RelNums.size());
        Rel->Go(j);
        Rel->SetDeleted(true);
        if (Rel->Compact() == 0) RelNums.erase(RelNums.begin() + (j - 1));
    }

    void Archive()
    {
        F->Flush();
        Commit();
        const uint32_t count = F->Reccount();
        std::vector<uint32_t> order;
        for (uint32_t p = 1; p <= count; ++p) order.push_back(MapPosition(p));
        const bool made = F->CreateArchive(PathOf("m.oda"));
        Reload();
        Expect(made, "CreateArchive failed");
        TODFFile a(PathOf("m.oda"), 0);
        Expect(a.State() == 0 && a.Archived(), "the archive does not open");
        Expect(a.FullReccount() == count, "archive record count", long(a.FullReccount()), long(count));
        for (uint32_t i = 1; i <= count; ++i) {
            a.Go(i);
            const TRec blank;
            Compare(a, order[i - 1] ? Recs[order[i - 1] - 1] : blank, true, false, "an archived record differs", long(i));
        }
    }

    void Reopen()
    {
        RelOn = false;
        F.reset();
        Commit();
        F = std::make_unique<TODFFile>(PathOf("m.odf"), 2);
        Expect(F->State() == 0, "the data file does not reopen");
        Reload();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const bool ready = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return Folder().isValid();
    }();
    if (!ready) return 0;
    TReader in(Data, Size);
    TSession session(in);
    session.Run();
    return 0;
}
