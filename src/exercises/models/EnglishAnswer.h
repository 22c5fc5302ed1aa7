// Loose comparison of typed English answers: punctuation, curly quotes, runs of blanks, ASCII
// letter case and the common contractions do not make a right answer wrong.
#pragma once

#include <QString>
#include <QStringList>

namespace pimoli {

// Drops the signs ! " ( ) , . : ; ? [ ] and curly double quotes, turns curly single quotes into
// the apostrophe, keeps only the last blank of a run and trims (codes 32 and below) both ends.
QString RemoveSigns(const QString& Text);
// The first contraction of the table found in the text (letter case aside) in its long form;
// a capital at the contraction's start stays a capital. The text unchanged when none is found.
QString ExpandContraction(const QString& Text);
// ExpandContraction until nothing changes.
QString ExpandContractions(const QString& Text);
// True when the two count as the same answer. An empty text never matches; two texts that both
// become empty once their signs are gone («?» and «!») do.
bool SameAnswerText(const QString& Typed, const QString& Expected);

// The English form of a typed or expected answer: signs between words become word breaks and a
// detached " 's" (lower-case s only) joins the word before it.
QString NormalizeEnglishAnswer(const QString& Text);
// The alternatives of an expected answer: "\" and every line break separate them.
QStringList SplitAnswerAlternatives(const QString& Expected);
// The text field's answer check on texts: Typed against Expected with the field's switches.
// An empty typed text is refused; with IgnoreSigns a typed text of signs alone equals an expected
// text that is empty or signs alone.
bool IsAnswerTextEqual(const QString& Typed, const QString& Expected, bool CaseSensitive, bool IgnoreSigns,
                       bool English);

// ASCII-only letter case (A..Z and a..z); every other character stays as it is.
QString AsciiLower(const QString& Text);
QString AsciiUpper(const QString& Text);
// Removes the characters of code 32 and below from both ends.
QString TrimControls(const QString& Text);

} // namespace pimoli
