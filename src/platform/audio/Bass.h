// The program's sound calls: one output, and streams decoded from memory or files that play,
// pause, stop, loop and change volume. Positions and lengths are bytes of the stream's decoded
// 44100 Hz stereo 16-bit PCM (176400 bytes a second), rounded down to whole frames.
#pragma once

#include <cstdint>
#include <string>

namespace pimoli {

using HSTREAM = uint32_t;

// Stream creation flags.
constexpr uint32_t BASS_SAMPLE_LOOP = 0x4;             // plays on from the start at the end
constexpr uint32_t BASS_SAMPLE_FX = 0x80;              // accepted; every stream may take effects
constexpr uint32_t BASS_STREAM_PRESCAN = 0x20000;      // accepted; lengths are always exact
constexpr uint32_t BASS_UNICODE = 0x80000000;          // the file name is UTF-16 (char16_t*)

// BASS_Init devices and flags.
constexpr int BASS_DEVICE_DEFAULT = -1;                // silent clock when no device opens
constexpr int BASS_DEVICE_SILENT = 0;                  // the silent clock only
constexpr uint32_t BASS_DEVICE_MANUAL = 0x40000000;    // no device, no clock: BASS_MixFrames

// Options, attributes, position modes.
constexpr uint32_t BASS_CONFIG_BUFFER = 0;             // playback buffer length in ms
constexpr uint32_t BASS_ATTRIB_VOL = 2;                // gain, 0 to BASS_MAX_VOLUME
constexpr float BASS_MAX_VOLUME = 2.0f;
constexpr uint32_t BASS_POS_BYTE = 0;

// Channel states.
constexpr uint32_t BASS_ACTIVE_STOPPED = 0;
constexpr uint32_t BASS_ACTIVE_PLAYING = 1;
constexpr uint32_t BASS_ACTIVE_STALLED = 2;            // a fed stream playing, waiting for data
constexpr uint32_t BASS_ACTIVE_PAUSED = 3;

// Error codes, as BASS_ErrorGetCode gives them for the calling thread's last call.
constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_INIT = 1;        // the output is not started
constexpr int BASS_ERROR_ALREADY = 2;     // the output is already started
constexpr int BASS_ERROR_DEVICE = 3;      // no such device, or it cannot be opened
constexpr int BASS_ERROR_FORMAT = 4;      // an output rate other than 44100 Hz
constexpr int BASS_ERROR_START = 5;       // the output's thread cannot be started
constexpr int BASS_ERROR_HANDLE = 6;      // not a live stream handle
constexpr int BASS_ERROR_ILLPARAM = 7;    // a parameter out of range
constexpr int BASS_ERROR_ILLTYPE = 8;     // an unknown option, attribute or mode
constexpr int BASS_ERROR_FILEOPEN = 9;    // the file or its byte range cannot be read
constexpr int BASS_ERROR_FILEFORM = 10;   // the bytes are no sound we can decode
constexpr int BASS_ERROR_MEM = 11;        // the sound is too long to hold, or memory ran out
constexpr int BASS_ERROR_POSITION = 12;   // a position beyond the stream's end
constexpr int BASS_ERROR_NOPLAY = 13;     // the stream is stopped
constexpr int BASS_ERROR_NOTAVAIL = 14;   // not available with this output

// Output. device: BASS_DEVICE_DEFAULT, BASS_DEVICE_SILENT or n >= 1 for the n-th output device;
// freq 44100 (or 0); window and clsid are not used. With the default device and no device that
// opens, the silent clock takes over: sounds start, play for their length and end. False only
// when the output cannot run at all.
bool BASS_Init(int device, uint32_t freq, uint32_t flags, void* window, const void* clsid);
bool BASS_Free();     // stops the output and frees every stream
int BASS_ErrorGetCode();
bool BASS_Start();    // lets the output run (it runs from BASS_Init on)
bool BASS_SetConfig(uint32_t option, uint32_t value);
uint32_t BASS_GetConfig(uint32_t option);     // uint32_t(-1) on error

// Streams. mem true: file points at length bytes (from offset), which are decoded during the call
// and never read afterwards. mem false: file is a file name, UTF-8 or, with BASS_UNICODE,
// UTF-16; offset and length pick a range of it (length 0: to the end). 0 on failure.
HSTREAM BASS_StreamCreateFile(bool mem, const void* file, uint64_t offset, uint64_t length,
                              uint32_t flags);
bool BASS_StreamFree(HSTREAM handle);

// restart: from the start. Otherwise on from the current position (a paused, stopped or newly
// made stream), or from the start when the stream has played to its end.
bool BASS_ChannelPlay(uint32_t handle, bool restart);
bool BASS_ChannelStop(uint32_t handle);      // keeps the position
bool BASS_ChannelPause(uint32_t handle);     // false when stopped
uint32_t BASS_ChannelIsActive(uint32_t handle);   // BASS_ACTIVE_STOPPED for a bad handle
// Changes the mask's bits (only BASS_SAMPLE_LOOP can change) to those of flags; returns the
// channel's flags, uint32_t(-1) on error.
uint32_t BASS_ChannelFlags(uint32_t handle, uint32_t flags, uint32_t mask);
// BASS_ATTRIB_VOL: clamped to 0..BASS_MAX_VOLUME; a change glides over one mixer block.
bool BASS_ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value);
bool BASS_ChannelGetAttribute(uint32_t handle, uint32_t attrib, float* value);
uint64_t BASS_ChannelGetLength(uint32_t handle, uint32_t mode);     // uint64_t(-1) on error
uint64_t BASS_ChannelGetPosition(uint32_t handle, uint32_t mode);   // uint64_t(-1) on error
bool BASS_ChannelSetPosition(uint32_t handle, uint64_t pos, uint32_t mode);   // pos <= length
double BASS_ChannelBytes2Seconds(uint32_t handle, uint64_t pos);      // negative on error
uint64_t BASS_ChannelSeconds2Bytes(uint32_t handle, double seconds);  // uint64_t(-1) on error

// This layer's own calls.
// True when no sound device plays: the silent clock (also after a device was lost) or manual.
bool BASS_IsSilentOutput();
// "pulseaudio", "alsa", "dummy", ... for a device; "silent", "manual"; empty when not started.
std::string BASS_GetOutputDriver();
// Manual output only: mixes frames now and writes them to out (frames × 2 samples) when out is
// not null; returns the frames mixed (0 and BASS_ERROR_NOTAVAIL with another output).
uint32_t BASS_MixFrames(int16_t* out, uint32_t frames);
// A stream from raw interleaved 16-bit PCM of any rate and channel count (speech, generated
// sounds); the samples are converted during the call. flags as for BASS_StreamCreateFile.
HSTREAM BASS_StreamCreatePcm(const int16_t* samples, uint64_t frames, uint32_t rate,
                             uint32_t channels, uint32_t flags);
// A stream fed while it plays (speech as it is synthesised): it starts empty, takes interleaved
// 16-bit PCM of the given rate and channel count through BASS_StreamPutData, and while it plays
// with nothing left it is BASS_ACTIVE_STALLED and sounds silent. It ends (stops) once the last
// piece has been put and played. flags as for BASS_StreamCreatePcm, except that it never loops.
HSTREAM BASS_StreamCreatePush(uint32_t rate, uint32_t channels, uint32_t flags);
// Appends frames to a fed stream, from any thread; last: nothing more follows. False with
// BASS_ERROR_HANDLE when the stream is gone or has had its last piece, BASS_ERROR_ILLPARAM for
// missing samples, BASS_ERROR_MEM when the stream would grow too long (it then ends with what it
// holds).
bool BASS_StreamPutData(HSTREAM handle, const int16_t* samples, uint64_t frames, bool last);

} // namespace pimoli
