// The text-to-speech service the speech object and the key pad use: one engine per user, which
// speaks one text at a time through the sound output and tells its user on the main thread when
// the text has been spoken.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace pimoli {

class IgoTextToSpeech {
public:
    using TSpeechFinishedEvent = std::function<void(IgoTextToSpeech* Sender)>;

    virtual ~IgoTextToSpeech() = default;

    // Speaking is possible: the synthesiser runs and has a voice for the language.
    virtual bool IsAvailable() const = 0;
    virtual QString Language() const = 0;
    // A language tag such as "en-US" (the default) or "vi". Speech in progress goes on in the
    // voice it began with.
    virtual void SetLanguage(const QString& Value) = 0;
    // Called on the thread that made the engine, from its event loop, once for each Speak whose
    // text has been spoken to its end; never after Stop, nor for a speech a later Speak replaced.
    virtual void SetOnSpeechFinished(TSpeechFinishedEvent Value) = 0;
    // Stops what is being spoken and starts Text; returns at once. False, with nothing spoken,
    // when the engine is not available or the sound output is not started.
    virtual bool Speak(const QString& Text) = 0;
    virtual void Stop() = 0;
    // True from a successful Speak until the last of its sound has played (or Stop).
    virtual bool IsSpeaking() const = 0;
    // Seconds of sound of the current speech made so far, or of the last one when none is going on.
    virtual double SpeechSeconds() const = 0;
};

// An engine over the process's synthesiser, with the language "en-US".
std::unique_ptr<IgoTextToSpeech> CreateTextToSpeech();

} // namespace pimoli
