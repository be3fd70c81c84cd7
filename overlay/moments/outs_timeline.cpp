#include "overlay/moments/outs_timeline.h"

#include <algorithm>
#include <cctype>
#include <set>

std::string OutsTimeline::matchKey(const std::string& card) {
    std::string key = card;
    for (auto& ch : key) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    if (!key.empty() && key[0] == 'T') key.replace(0, 1, "10");
    return key;
}

void OutsTimeline::update(const std::optional<OutsPayload>& payload, bool handActive,
                          const std::vector<int>& boardCounts, const std::vector<std::vector<std::string>>& boards,
                          double now) {
    const bool boardChange = lastBoardCounts && *lastBoardCounts != boardCounts;
    lastBoardCounts = boardCounts;
    auto previousBoards = std::move(lastBoards);
    lastBoards = boards;

    std::erase_if(hits, [&](const auto& item) { return !(now < item.second.at + kHitHoldSeconds); });

    std::map<std::int64_t, Entry> incoming;
    if (handActive) {
        if (boardChange && previousBoards) {
            for (const auto& [seatId, strip] : current) {
                if (strip.shownAt > now) continue;  // a strip still waiting never hits
                const auto b = strip.entry.boardIndex;
                if (b < 0 || b >= std::int64_t(boards.size())) continue;
                static const std::vector<std::string> none;
                const auto& old = b < std::int64_t(previousBoards->size()) ? (*previousBoards)[b] : none;
                std::set<std::string> wanted;
                for (const auto& out : strip.entry.seat.outs) wanted.insert(matchKey(out));
                const auto& board = boards[b];
                for (std::size_t i = 0; i < board.size(); ++i) {
                    if (board[i].empty() || (i < old.size() && !old[i].empty())) continue;
                    if (!wanted.count(matchKey(board[i]))) continue;
                    Hit hit{strip.entry.seat.seatId, board[i], now + 0.1};
                    hits[hit.seatId] = hit;
                    newHits.push_back(std::move(hit));
                    break;
                }
            }
        }
        if (payload)
            for (const auto& seat : payload->seats) incoming[seat.seatId] = Entry{seat, payload->boardIndex, payload->street};
    } else {
        hits.clear();
    }

    std::erase_if(leaving, [&](const Strip& s) { return now > s.hiddenAt.value_or(now) + kExitSeconds; });

    for (auto it = current.begin(); it != current.end();) {
        auto found = incoming.find(it->first);
        if (found != incoming.end() && found->second == it->second.entry) {
            ++it;
            continue;
        }
        if (it->second.shownAt < now) {
            Strip gone = std::move(it->second);
            gone.hiddenAt = now;
            leaving.push_back(std::move(gone));
        }
        it = current.erase(it);
    }

    const double delay = boardChange ? 0.85 : 0.35;
    for (auto& [seatId, entry] : incoming)
        if (!current.count(seatId)) current.emplace(seatId, Strip{std::move(entry), now + delay, std::nullopt});

    updateHeartbeat(handActive, now);
}

std::vector<OutsTimeline::Strip> OutsTimeline::stripsForSeat(std::int64_t seatId, double now) const {
    std::vector<Strip> out;
    for (const auto& s : leaving)
        if (s.entry.seat.seatId == seatId && now < s.hiddenAt.value_or(now) + kExitSeconds) out.push_back(s);
    if (auto it = current.find(seatId); it != current.end() && !(now < it->second.shownAt)) out.push_back(it->second);
    return out;
}

void OutsTimeline::deferStrip(std::int64_t seatId, double now) {
    auto it = current.find(seatId);
    if (it != current.end() && it->second.shownAt < now + 0.12) it->second.shownAt = now + 0.12;
}

bool OutsTimeline::hasVisibleStrips(double now) const {
    for (const auto& [id, s] : current)
        if (s.shownAt <= now) return true;
    for (const auto& s : leaving)
        if (now < s.hiddenAt.value_or(now) + kExitSeconds) return true;
    return false;
}

std::vector<double> OutsTimeline::currentShownTimes() const {
    std::vector<double> out;
    out.reserve(current.size());
    for (const auto& [id, s] : current) out.push_back(s.shownAt);
    return out;
}
