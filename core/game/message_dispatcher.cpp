// The dispatcher of the engine's messages. Each message is parsed once; a
// JSON object is recognised by its top-level "type" and "action" alone, so a
// snapshot whose values (a player's name, a story) happen to hold a message's
// words is never taken for that message. Only text that is no JSON object
// falls back to the quoted-fragment tests on the raw text, which keeps the
// tolerant commands (such as play_intro) working when their JSON is broken.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "brand/model/brand_agent.h"
#include "cameras/usb/webcam_state/webcam_connection_mode.h"
#include "core/game/game_state_frame_kind.h"
#include "core/game/game_state_manager.h"
#include "core/game/json_document.h"
#include "core/game/json_fields.h"
#include "core/services/log.h"
#include "features/agent/camera_control_agent.h"
#include "features/card_check/card_check_services.h"
#include "features/scenes/scene_seat_mapping_manager.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/observe/notification_center.h"
#include "video/compositor/broadcast_delay_mode.h"
#include "video/compositor/video_compositor.h"

namespace {

using json = nlohmann::json;
using platform::dispatch::DispatchQueue;

enum class Branch {
    ping, heartbeat, event, misreadAudit, uploadLogs, platformStatus, boardReadNote, chipAudit, phoneConnected,
    streamDelayPending, prepBroadcast, musicControl, playIntro, playOutro, stopPlayback, leaderboardToggle,
    vpipToggle, statsCardsState, autoSceneSwitch, autoSceneSwitchUpdate, introCommand, showStartingSoon,
    showEndingSoon, transitionUpdate, setTransitionVideo, clearTransitionVideo, connectionMode, identifySeat,
    seatCleared, brandAgent, cameraControl, timeline, webcamReset, playerCardCommand, avatarUpdated, recording,
    broadcastStarted, broadcastStopped, reviewRecording, platformRequest, requestKeyframe, streamCodecs,
};

// The message's top-level "type" and "action" when they are strings.
struct TopKeys {
    std::optional<std::string> type;
    std::optional<std::string> action;
};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
bool beginsWith(std::string_view text, std::string_view part) { return text.substr(0, part.size()) == part; }
bool startsWith(const std::optional<std::string>& value, std::string_view prefix) {
    return value && beginsWith(*value, prefix);
}
bool holds(const std::optional<std::string>& value, std::string_view part) { return value && contains(*value, part); }

struct Probe {
    Branch branch;
    std::function<bool(std::string_view)> raw;  // on text that is no JSON object
    std::function<bool(const TopKeys&)> top;    // on a parsed object
};

std::string quoted(std::string_view key, std::string_view value) {
    return "\"" + std::string(key) + "\":\"" + std::string(value) + "\"";
}

Probe typeIs(Branch b, std::string w) {
    return {b, [f = quoted("type", w)](std::string_view t) { return contains(t, f); },
            [w](const TopKeys& k) { return k.type == w; }};
}
Probe typeFirst(Branch b, std::string w) {
    return {b, [f = "{" + quoted("type", w)](std::string_view t) { return beginsWith(t, f); },
            [w](const TopKeys& k) { return k.type == w; }};
}
Probe typeIsSpaced(Branch b, std::string w) {
    return {b,
            [f1 = quoted("type", w), f2 = "\"type\": \"" + w + "\""](std::string_view t) {
                return contains(t, f1) || contains(t, f2);
            },
            [w](const TopKeys& k) { return k.type == w; }};
}
Probe actionIs(Branch b, std::string w) {
    return {b, [f = quoted("action", w)](std::string_view t) { return contains(t, f); },
            [w](const TopKeys& k) { return k.action == w; }};
}
Probe bareWord(Branch b, std::string w) {
    return {b, [w](std::string_view t) { return contains(t, w); },
            [w](const TopKeys& k) { return holds(k.type, w) || holds(k.action, w); }};
}

const std::array<std::string_view, 3> platformStatusTypes = {"broadcast_reconnecting", "broadcast_recovered",
                                                             "broadcast_died"};
const std::array<std::string_view, 6> cameraEventMarkers = {"camera_connected", "camera_disconnected",
                                                            "camera_idle_disabled", "camera_status",
                                                            "self_session", "self_session_error"};
const std::array<std::string_view, 16> cameraEventTypes = {
    "camera_connected", "camera_disconnected", "camera_idle_disabled", "camera_status", "self_session",
    "self_session_error", "moq_token", "booth_publish", "caster_loop", "booth_quality", "booth_roster",
    "booth_casters_sync", "booth_telestrate", "booth_next_graphic", "booth_save_frames", "player_claims_sync"};

template <std::size_t N>
bool containsQuotedWord(std::string_view text, const std::array<std::string_view, N>& words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return contains(text, "\"" + std::string(w) + "\""); });
}

// The probes, in their fixed order.
const std::vector<Probe>& probes() {
    static const std::vector<Probe> table = [] {
        std::vector<Probe> p;
        p.push_back(typeIs(Branch::ping, "ping"));
        p.push_back(typeIs(Branch::heartbeat, "heartbeat"));
        p.push_back(typeFirst(Branch::event, "event"));
        p.push_back(typeFirst(Branch::misreadAudit, "misread_audit"));
        p.push_back(typeIsSpaced(Branch::uploadLogs, "upload_logs_request"));
        p.push_back({Branch::platformStatus,
                     [](std::string_view t) { return containsQuotedWord(t, platformStatusTypes); },
                     [](const TopKeys& k) {
                         return k.type && std::find(platformStatusTypes.begin(), platformStatusTypes.end(),
                                                    *k.type) != platformStatusTypes.end();
                     }});
        p.push_back(typeFirst(Branch::boardReadNote, "board_read_note"));
        p.push_back(typeIs(Branch::chipAudit, "chip_conservation_violation"));
        p.push_back(typeIs(Branch::phoneConnected, "phone_connected"));
        p.push_back(actionIs(Branch::streamDelayPending, "stream_delay_pending"));
        p.push_back(actionIs(Branch::prepBroadcast, "prep_broadcast"));
        p.push_back(actionIs(Branch::musicControl, "music_control"));
        p.push_back(actionIs(Branch::playIntro, "play_intro"));
        p.push_back(actionIs(Branch::playOutro, "play_outro"));
        p.push_back(actionIs(Branch::stopPlayback, "stop_playback"));
        p.push_back(typeIs(Branch::leaderboardToggle, "leaderboard_toggle"));
        p.push_back(typeIs(Branch::vpipToggle, "vpip_toggle"));
        p.push_back(typeIs(Branch::statsCardsState, "stats_cards_state"));
        p.push_back(typeIs(Branch::autoSceneSwitch, "auto_scene_switch"));
        p.push_back(typeIs(Branch::autoSceneSwitchUpdate, "auto_scene_switch_update"));
        p.push_back(typeIs(Branch::introCommand, "intro_command"));
        p.push_back(actionIs(Branch::showStartingSoon, "show_starting_soon"));
        p.push_back(actionIs(Branch::showEndingSoon, "show_ending_soon"));
        p.push_back(typeIs(Branch::transitionUpdate, "transition_update"));
        p.push_back(actionIs(Branch::setTransitionVideo, "set_transition_video"));
        p.push_back(actionIs(Branch::clearTransitionVideo, "clear_transition_video"));
        p.push_back({Branch::connectionMode,
                     [](std::string_view t) {
                         return contains(t, quoted("type", "connection_mode_update")) ||
                                contains(t, quoted("action", "start_connection_mode"));
                     },
                     [](const TopKeys& k) {
                         return k.type == "connection_mode_update" || k.action == "start_connection_mode";
                     }});
        p.push_back(typeIs(Branch::identifySeat, "identify_seat"));
        p.push_back(typeIs(Branch::seatCleared, "seat_cleared"));
        p.push_back({Branch::brandAgent, [](std::string_view) { return false; },
                     [](const TopKeys& k) { return k.type == "brand_agent_command"; }});
        p.push_back({Branch::cameraControl, [](std::string_view) { return false; },
                     [](const TopKeys& k) { return k.type == "camera_control_command"; }});
        p.push_back({Branch::timeline, [](std::string_view) { return false; },
                     [](const TopKeys& k) { return startsWith(k.type, "timeline_"); }});
        p.push_back({Branch::webcamReset, [](std::string_view t) {
                         return contains(t, "\"action\":\"") && contains(t, "reset_webcam");
                     },
                     [](const TopKeys& k) { return holds(k.action, "reset_webcam"); }});
        p.push_back(typeIs(Branch::playerCardCommand, "player_card_command"));
        p.push_back(typeIs(Branch::avatarUpdated, "avatar_updated"));
        p.push_back({Branch::recording,
                     [](std::string_view t) {
                         return contains(t, "\"type\":\"recording_") || contains(t, "\"type\": \"recording_");
                     },
                     [](const TopKeys& k) { return startsWith(k.type, "recording_"); }});
        p.push_back(typeIsSpaced(Branch::broadcastStarted, "broadcast_started"));
        p.push_back(bareWord(Branch::broadcastStopped, "broadcast_stopped"));
        p.push_back(bareWord(Branch::reviewRecording, "review_recording"));
        p.push_back(typeIs(Branch::platformRequest, "platform_request"));
        p.push_back(bareWord(Branch::requestKeyframe, "request_keyframe"));
        p.push_back(typeIs(Branch::streamCodecs, "stream_codecs"));
        return p;
    }();
    return table;
}

// Typed reads of a member; a missing, null or mistyped member is absent.
const json* object(const JsonDocument* document) {
    if (!document || !document->root().is_object()) return nullptr;
    return &document->root();
}
std::optional<std::string> readString(const json* o, std::string_view key) {
    return o ? jsonfields::lenientString(*o, key) : std::nullopt;
}
std::optional<bool> readBool(const json* o, std::string_view key) {
    return o ? jsonfields::lenientBool(*o, key) : std::nullopt;
}
std::optional<std::int64_t> readInteger(const json* o, std::string_view key) {
    return o ? jsonfields::lenientInt(*o, key) : std::nullopt;
}
// A JSON number's integer part; none outside the 64-bit range.
std::optional<std::int64_t> truncatedInteger(const json& value) {
    if (value.is_number_integer()) return jsonfields::asInt64(value);
    if (!value.is_number()) return std::nullopt;
    double d = std::trunc(value.get<double>());
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

// Work that belongs to handlers still to be built: logged and dropped.
void laterHandler(std::string_view what) {
    Log::write(Log::game, " GameStateManager: " + std::string(what) + " — handler not available yet, dropped",
               Log::Level::info);
}
void laterHandlerOnMain(std::string what) {
    DispatchQueue::main().async([what = std::move(what)] { laterHandler(what); });
}

}  // namespace

void GameStateManager::handleBackendMessage(std::string_view text) {
    // One parse serves every reader of the message.
    auto parsed = JsonDocument::parse(text);
    const JsonDocument* document = parsed ? &*parsed : nullptr;
    const json* o = object(document);

    TopKeys keys;
    if (o) {
        keys.type = jsonfields::lenientString(*o, "type");
        keys.action = jsonfields::lenientString(*o, "action");
    }

    // Camera events on the game link while the camera-relay link is down.
    if (!cameraRelayIsConnected && containsQuotedWord(text, cameraEventMarkers) && keys.type &&
        std::find(cameraEventTypes.begin(), cameraEventTypes.end(), *keys.type) != cameraEventTypes.end()) {
        CameraRelayEvent event;
        event.kind = CameraRelayEvent::Kind::json;
        event.object = JsonValue(*o);
        cameraEventsSubject.send(event);
        return;
    }

    const Probe* match = nullptr;
    for (const auto& probe : probes()) {
        if (o ? probe.top(keys) : probe.raw(text)) {
            match = &probe;
            break;
        }
    }
    if (!match) {
        // No typed message: a snapshot, when its header says so.
        if (!document) return;
        auto header = GameStateFrameKind::Header::decode(*document);
        if (!header || !header->isSnapshot) return;
        applySnapshotMessage(text, *document);
        return;
    }

    switch (match->branch) {
        case Branch::ping:
        case Branch::heartbeat: sendPong(); return;
        case Branch::event: return;
        case Branch::misreadAudit: CardReadReceipts::shared().handleMisreadAudit(text); return;
        case Branch::uploadLogs: laterHandler("upload_logs_request"); return;
        case Branch::platformStatus: laterHandler("streaming platform status"); return;
        case Branch::boardReadNote: laterHandler("board_read_note"); return;
        case Branch::chipAudit: laterHandler("chip_conservation_violation"); return;
        case Branch::phoneConnected:
            DispatchQueue::main().async(
                [] { platform::observe::NotificationCenter::defaultCenter().post("Feltcast.PhoneConnected"); });
            return;
        case Branch::streamDelayPending: laterHandler("stream_delay_pending"); return;
        case Branch::prepBroadcast: laterHandlerOnMain("prep_broadcast"); return;
        case Branch::musicControl:
            if (!readString(o, "command")) return;
            laterHandlerOnMain("music_control");
            return;
        case Branch::playIntro: laterHandlerOnMain("play_intro"); return;
        case Branch::playOutro: laterHandlerOnMain("play_outro"); return;
        case Branch::stopPlayback: laterHandlerOnMain("stop_playback"); return;
        case Branch::leaderboardToggle:
            if (!readBool(o, "show")) return;
            laterHandlerOnMain("leaderboard_toggle");
            return;
        case Branch::vpipToggle:
            if (!readBool(o, "show")) return;
            laterHandlerOnMain("vpip_toggle");
            return;
        case Branch::statsCardsState:
            if (!o) return;
            laterHandlerOnMain("stats_cards_state");
            return;
        case Branch::autoSceneSwitch: {
            if (!o) return;
            auto message = AutoSceneSwitchMessage::decode(*o);
            if (!message) {
                Log::write(Log::game, " Failed to parse auto_scene_switch: " + message.error().message,
                           Log::Level::error);
                return;
            }
            const double margin = BroadcastDelayBuffer::delayModeExtraSeconds();
            DispatchQueue::main().asyncAfter(
                std::chrono::duration_cast<platform::dispatch::Duration>(std::chrono::duration<double>(margin)),
                [] { laterHandler("auto_scene_switch"); });
            return;
        }
        case Branch::autoSceneSwitchUpdate: {
            const json* settings = nullptr;
            if (o) {
                auto it = o->find("settings");
                if (it != o->end() && it->is_object()) settings = &*it;
            }
            if (!settings) return;
            if (auto it = settings->find("scene_seat_mapping"); it != settings->end() && it->is_object()) {
                DispatchQueue::main().async([mapping = JsonValue(*it)] {
                    SceneSeatMappingManager::shared().ingestBackendMapping(mapping);
                });
            }
            if (settings->contains("card_camera_scene")) laterHandlerOnMain("card-camera scene");
            if (auto it = settings->find("between_hands_scenes"); it != settings->end()) {
                std::optional<std::vector<std::int64_t>> scenes;
                if (it->is_array()) {
                    scenes.emplace();
                    for (const auto& element : *it) {
                        auto scene = truncatedInteger(element);
                        if (!scene) {
                            scenes.reset();
                            break;
                        }
                        scenes->push_back(*scene);
                    }
                }
                DispatchQueue::main().async(
                    [scenes] { SceneSeatMappingManager::shared().setBetweenHandsScenes(scenes); });
            }
            if (!jsonfields::lenientBool(*settings, "enabled")) return;
            laterHandlerOnMain("auto scene switch settings");
            return;
        }
        case Branch::introCommand:
            if (!readString(o, "action")) return;
            laterHandlerOnMain("intro_command");
            return;
        case Branch::showStartingSoon:
        case Branch::showEndingSoon:
            if (!readBool(o, "show")) return;
            laterHandlerOnMain(match->branch == Branch::showStartingSoon ? "show_starting_soon" : "show_ending_soon");
            return;
        case Branch::transitionUpdate:
            if (!readString(o, "action")) return;
            laterHandlerOnMain("transition_update");
            return;
        case Branch::setTransitionVideo:
            if (!readString(o, "filename")) return;
            laterHandlerOnMain("set_transition_video");
            return;
        case Branch::clearTransitionVideo: laterHandlerOnMain("clear_transition_video"); return;
        case Branch::connectionMode: laterHandlerOnMain("webcam connection mode"); return;
        case Branch::identifySeat: {
            auto seat = readInteger(o, "seat");
            if (!seat) return;
            DispatchQueue::main().async([seat = *seat] { WebcamConnectionMode::shared().identifySeat(seat); });
            return;
        }
        case Branch::seatCleared:
            if (!readInteger(o, "seat")) return;
            laterHandlerOnMain("seat_cleared");
            return;
        case Branch::brandAgent:
            DispatchQueue::main().async([message = JsonValue(*o)] { BrandAgent::shared().handleCommand(message); });
            return;
        case Branch::cameraControl:
            DispatchQueue::main().async(
                [message = JsonValue(*o)] { CameraControlAgent::shared().handleCommand(message); });
            return;
        case Branch::timeline: laterHandler("timeline command " + *keys.type); return;
        case Branch::webcamReset: {
            auto action = readString(o, "action");
            if (!action) return;
            if (*action == "hard_reset_webcams" || *action == "reset_webcams") {
                laterHandlerOnMain(*action);
            } else if (*action == "reset_webcam") {
                if (!readInteger(o, "webcam_index")) return;
                laterHandlerOnMain(*action);
            }
            return;
        }
        case Branch::playerCardCommand: {
            auto action = readString(o, "action");
            if (!action) return;
            if (*action != "hide_all" && (!readInteger(o, "seat_id") || !readString(o, "player_name"))) return;
            laterHandlerOnMain("player_card_command");
            return;
        }
        case Branch::avatarUpdated:
            if (!readString(o, "name")) return;
            laterHandlerOnMain("avatar_updated");
            return;
        case Branch::recording: laterHandler("recording log bundle"); return;
        case Branch::broadcastStarted: laterHandler("broadcast_started log bundle"); return;
        case Branch::broadcastStopped:
            laterHandler("broadcast_stopped log bundle");
            laterHandlerOnMain("broadcast_stopped");
            return;
        case Branch::reviewRecording:
            if (!readString(o, "action")) return;
            laterHandlerOnMain("review_recording");
            return;
        case Branch::platformRequest: laterHandler("platform_request"); return;
        case Branch::requestKeyframe: VideoCompositor::shared().requestKeyframe(); return;
        case Branch::streamCodecs: {
            if (!o) return;
            const bool hevc = readBool(o, "hevc").value_or(false);
            const std::int64_t hevcKbps = readInteger(o, "hevc_kbps").value_or(0);
            if (auto hd = readBool(o, "hd")) {
                VideoCompositor::shared().setHDCopy(*hd, readInteger(o, "hd_kbps").value_or(0));
            }
            VideoCompositor::shared().setHEVCTrack(hevc, hevcKbps);
            return;
        }
    }
}
