// Question lists built from a table, for the question tests and the fuzz seeds.
#pragma once

#include "exercises/models/ExerQuestions.h"
#include <QImage>
#include <QStringList>
#include <initializer_list>
#include <memory>

namespace pimoli::test {

struct TQuestionSpec {
    QString Question;
    QStringList Answers;
    uint32_t QuesSound = 0, AnsSound = 0;
    int PictureSize = 0; // a square picture of this side; 0 = none
};

// A picture of flat colour blocks, which survives JPEG coding with its size.
inline std::unique_ptr<QImage> QuestionPicture(int Side)
{
    auto img = std::make_unique<QImage>(Side, Side, QImage::Format_ARGB32_Premultiplied);
    img->fill(qRgb(200, 40, 40));
    for (int y = Side / 2; y < Side; ++y)
        for (int x = 0; x < Side; ++x) img->setPixel(x, y, qRgb(30, 90, 200));
    return img;
}

inline std::unique_ptr<TExerQuestionList> MakeQuestionList(std::initializer_list<TQuestionSpec> Specs)
{
    auto list = std::make_unique<TExerQuestionList>();
    for (const TQuestionSpec& s : Specs) {
        auto q = std::make_unique<TExerQuestionItem>();
        q->Question = s.Question;
        q->Answers = s.Answers;
        q->QuesSound = s.QuesSound;
        q->AnsSound = s.AnsSound;
        if (s.PictureSize > 0) q->AddPicture(QuestionPicture(s.PictureSize));
        list->Add(std::move(q));
    }
    return list;
}

} // namespace pimoli::test
