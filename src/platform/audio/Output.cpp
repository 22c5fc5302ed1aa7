// Sound outputs: the SDL2 device with its watchdog, and the silent real-time clock.
#include "platform/audio/Output.h"

#include <SDL.h>

#include <cstring>
#include <system_error>

namespace pimoli {

namespace {

// A device is checked this often for having stopped delivering.
constexpr std::chrono::milliseconds kWatchdogTick{100};

// Frames of kMixRate in a span of real time, exact and free of overflow for any uptime.
uint64_t FramesIn(std::chrono::steady_clock::duration span)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
    if (ns <= 0) return 0;
    // Whole seconds and the remainder are scaled apart, since nanoseconds times 44100 would pass
    // 64 bits after under five days. 1.5 s gives 44100 + 22050 = 66150 frames.
    const uint64_t secs = uint64_t(ns) / 1'000'000'000u;
    const uint64_t rest = uint64_t(ns) % 1'000'000'000u;
    return secs * kMixRate + rest * kMixRate / 1'000'000'000u;
}

} // namespace

TOutputResult TAudioOutput::Open(int device, bool manual)
{
    // Ends any earlier output and joins its thread. It must come before the guard, because Close
    // takes FLock itself.
    Close();
    std::lock_guard<std::mutex> hold(FLock);
    FQuit = false;
    if (manual) {
        FKind = TOutputKind::Manual;
        FDriver = "manual";
        return TOutputResult::Ok;
    }
    if (device != 0) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Pimoli");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            FSdlAudio = true;
            const char* name = nullptr;
            bool known = true;
            if (device > 0) {
                known = device <= SDL_GetNumAudioDevices(0);
                // Devices count from 1 here and from 0 in SDL. For the default device name stays
                // null, which SDL takes as its own choice.
                if (known) name = SDL_GetAudioDeviceName(device - 1, 0);
                known = known && name;
            }
            if (known) {
                SDL_AudioSpec want{};
                want.freq = int(kMixRate);
                want.format = AUDIO_S16SYS;
                want.channels = uint8_t(kMixChannels);
                want.samples = kBufferFrames;
                want.callback = DeviceCallback;
                want.userdata = &FMixer;
                SDL_AudioSpec have{};
                // No changes allowed: SDL converts for us when the hardware wants another format.
                FDevice = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
            }
            // Gives the audio subsystem back when no device came of it.
            if (!FDevice) CloseDevice();
        }
        // Only a device asked for by number is an error; -1 falls through to the silent clock.
        if (!FDevice && device > 0) return TOutputResult::BadDevice;
    }
    if (FDevice) {
        const char* driver = SDL_GetCurrentAudioDriver();
        FKind = TOutputKind::Device;
        FDriver = driver ? driver : "sdl";
        // SDL opens a device paused; its callbacks begin with this call.
        SDL_PauseAudioDevice(FDevice, 0);
    } else {
        FKind = TOutputKind::Silent;
        FDriver = "silent";
    }
    // Set before the thread exists; the thread then waits for FLock until Open returns.
    FClockStart = std::chrono::steady_clock::now();
    FClockFrames = 0;
    try {
        FThread = std::thread(&TAudioOutput::ClockLoop, this);
    } catch (const std::system_error&) {
        CloseDevice();
        FKind = TOutputKind::Closed;
        FDriver.clear();
        return TOutputResult::NoThread;
    }
    return TOutputResult::Ok;
}

void TAudioOutput::Close()
{
    std::thread clock;
    {
        std::lock_guard<std::mutex> hold(FLock);
        FQuit = true;
        // The thread is moved out under the lock but joined without it: ClockLoop needs FLock to
        // wake and see FQuit, so joining while holding it would deadlock.
        clock = std::move(FThread);
    }
    FWake.notify_all();
    if (clock.joinable()) clock.join();
    std::lock_guard<std::mutex> hold(FLock);
    CloseDevice();
    FKind = TOutputKind::Closed;
    FDriver.clear();
}

TOutputKind TAudioOutput::Kind() const
{
    std::lock_guard<std::mutex> hold(FLock);
    return FKind;
}

std::string TAudioOutput::DriverName() const
{
    std::lock_guard<std::mutex> hold(FLock);
    return FDriver;
}

bool TAudioOutput::Resume()
{
    std::lock_guard<std::mutex> hold(FLock);
    if (FKind == TOutputKind::Device) SDL_PauseAudioDevice(FDevice, 0);
    return FKind != TOutputKind::Closed;
}

void TAudioOutput::SwitchToClock()
{
    std::lock_guard<std::mutex> hold(FLock);
    // Also makes a repeated call harmless: a clock already running is not started over.
    if (FKind != TOutputKind::Device) return;
    // The thread is not woken, so it may sleep out its 100 ms watchdog tick first; its next mix
    // then covers that time, up to about 4410 frames.
    StartClock();
}

void TAudioOutput::DeviceCallback(void* user, uint8_t* stream, int len)
{
    if (len <= 0) return;
    const size_t frames = size_t(len) / kMixBytesPerFrame;
    static_cast<TAudioMixer*>(user)->Mix(reinterpret_cast<int16_t*>(stream), frames);
    // Bytes that do not fill a whole 4-byte frame are silenced, as Mix writes whole frames only.
    const size_t tail = size_t(len) - frames * kMixBytesPerFrame;
    if (tail) std::memset(stream + frames * kMixBytesPerFrame, 0, tail);
}

void TAudioOutput::ClockLoop()
{
    std::unique_lock<std::mutex> lock(FLock);
    while (!FQuit) {
        // Chosen anew each turn, because the same thread turns from watchdog into clock when the
        // device is lost.
        const auto tick = FKind == TOutputKind::Device ? kWatchdogTick : kClockTick;
        FWake.wait_for(lock, tick, [this] { return FQuit; });
        if (FQuit) break;
        if (FKind == TOutputKind::Device) {
            // SDL reports a lost device as stopped and from then on never calls back.
            if (SDL_GetAudioDeviceStatus(FDevice) == SDL_AUDIO_STOPPED) StartClock();
            continue;
        }
        if (FKind != TOutputKind::Silent) continue;
        // Reckoned from the clock's start rather than by counting ticks, so late wake-ups do not
        // add up: waking at 10 ms and then at 23 ms mixes 441 and 573 frames.
        const uint64_t due = FramesIn(std::chrono::steady_clock::now() - FClockStart);
        uint64_t todo = due > FClockFrames ? due - FClockFrames : 0;
        // After a stall of over a second (suspend, debugger) the gap is dropped rather than
        // mixed in one burst.
        if (todo > kMixRate) {
            // With 500000 due and 100000 mixed, the count jumps to 455900 and the last 44100 are
            // mixed, which brings it level again.
            FClockFrames = due - kMixRate;
            todo = kMixRate;
        }
        if (todo == 0) continue;
        // Mixing runs without FLock so that other calls need not wait for it. FMixer has its own
        // lock.
        lock.unlock();
        FMixer.Mix(nullptr, size_t(todo));
        lock.lock();
        FClockFrames += todo;
    }
}

// The device goes before its subsystem, and clearing both marks lets this be called again without
// effect. Holding FLock here cannot block a running callback, which takes only the mixer's lock.
void TAudioOutput::CloseDevice()
{
    if (FDevice) {
        SDL_CloseAudioDevice(FDevice);
        FDevice = 0;
    }
    if (FSdlAudio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        FSdlAudio = false;
    }
}

void TAudioOutput::StartClock()
{
    CloseDevice();
    FKind = TOutputKind::Silent;
    FDriver = "silent";
    // The clock counts from now, since the device has already mixed the frames before this.
    FClockStart = std::chrono::steady_clock::now();
    FClockFrames = 0;
}

} // namespace pimoli
