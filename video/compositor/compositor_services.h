#pragma once
// What the program compositor asks of the audio mixer and of the transition
// video player. The audio and program-media code implement these; until they
// are present the compositor runs without them: no mixer ever reports that it
// mixes (the program goes out with the encoder's silence) and no transition
// video plays between scenes.
#include <functional>
#include <optional>
#include <string>

#include "audio/engine/pcm_buffer.h"
#include "video/codecs/mpegts/media_time.h"

namespace video {

// The streaming tap's callback: one buffer of program audio and its host
// time, called on the mixer's render queue.
using ProgramAudioTap = std::function<void(const audio::PCMBuffer& buffer, MediaTime hostTime)>;

// The audio manager with its mixer engine, as the compositor sees them.
class ProgramAudioMixer {
public:
    virtual ~ProgramAudioMixer() = default;
    // The audio manager mixes (its mixer engine runs or is starting).
    virtual bool isMixing() const = 0;
    // A mixer engine exists.
    virtual bool hasMixerEngine() const = 0;
    // The engine already carries a streaming tap.
    virtual bool streamingTapInstalled() const = 0;
    // The callback the audio manager installs again on every new engine;
    // an empty one clears it.
    virtual void setPendingStreamingTap(ProgramAudioTap tap) = 0;
    // Installs the tap on the current engine (refused when one exists).
    virtual void installStreamingTap(ProgramAudioTap tap) = 0;
    virtual void removeStreamingTap() = 0;
};

// The transition video player: a short video played before a scene switch.
class ProgramTransitionPlayer {
public:
    virtual ~ProgramTransitionPlayer() = default;
    // The file of the transition chosen by the operator, if any.
    virtual std::optional<std::string> activeTransitionFilename() const = 0;
    // Called when the transition has played, and when it could not be played.
    virtual void setOnComplete(std::function<void()> completion) = 0;
    // Plays the transition of that file (asynchronously, main thread).
    virtual void play(const std::string& filename) = 0;
};

}  // namespace video
