// Sound outputs that drive the mixer: an SDL2 device, a silent real-time clock when there is no
// device, or nothing at all (manual mixing, for deterministic tests).
#pragma once

#include "platform/audio/Mixer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace pimoli {

enum class TOutputKind { Closed, Device, Silent, Manual };

enum class TOutputResult { Ok, BadDevice, NoThread };

class TAudioOutput {
public:
    // Device buffer in frames (about 23 ms at 44100 Hz).
    static constexpr uint16_t kBufferFrames = 1024;
    // The silent clock's tick; each tick mixes the frames the elapsed real time asks for.
    static constexpr std::chrono::milliseconds kClockTick{10};

    explicit TAudioOutput(TAudioMixer& mixer) : FMixer(mixer) {}
    ~TAudioOutput() { Close(); }
    TAudioOutput(const TAudioOutput&) = delete;
    TAudioOutput& operator=(const TAudioOutput&) = delete;

    // device -1: the default device, or the silent clock when none can be opened; 0: the silent
    // clock; n >= 1: the n-th output device SDL lists (BadDevice when it cannot be opened).
    // manual: no device and no clock; the mixer advances only when someone calls Mix.
    TOutputResult Open(int device, bool manual);
    void Close();

    TOutputKind Kind() const;
    // SDL's driver name for a device ("pulseaudio", "dummy", ...), "silent" or "manual".
    std::string DriverName() const;
    // Lets a paused device run again; true when the output is open.
    bool Resume();
    // The device has stopped delivering (unplugged, server gone): close it and let the silent
    // clock go on driving the mixer, so playing sounds still come to their end.
    void SwitchToClock();

private:
    static void DeviceCallback(void* user, uint8_t* stream, int len);
    void ClockLoop();
    void CloseDevice();    // FLock held
    void StartClock();     // FLock held

    TAudioMixer& FMixer;
    mutable std::mutex FLock;    // guards everything below
    std::condition_variable FWake;
    TOutputKind FKind = TOutputKind::Closed;
    uint32_t FDevice = 0;        // SDL_AudioDeviceID
    bool FSdlAudio = false;      // the SDL audio subsystem is initialised by us
    std::string FDriver;
    bool FQuit = false;
    std::thread FThread;         // the silent clock, or the device's watchdog
    std::chrono::steady_clock::time_point FClockStart;
    uint64_t FClockFrames = 0;   // frames the clock has mixed since FClockStart
};

} // namespace pimoli
