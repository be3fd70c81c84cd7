#pragma once
// Whether each program-side compression session (the program stream and the
// booth copy) runs on a hardware encoder, for the operator's health summary.
#include <optional>
#include <string>
#include <string_view>

namespace video {

class VideoCompressionSession;

class EncoderHardware {
public:
    enum class Role { stream, booth };
    static std::string_view name(Role role);
    static std::optional<Role> roleFrom(std::string_view text);

    // Records and logs the state of a new session.
    static void report(const VideoCompressionSession& session, Role role, const std::string& label);
    // The same with the state given (none = unknown, with the query's status).
    static void report(std::optional<bool> usingHardware, int status, Role role, const std::string& label);
    static void forget(Role role);
    // "stream=hw booth=sw", "booth=hw", or "-".
    static std::string summary();
};

}  // namespace video
