#include "overlay/moments/equity_moments.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/services/self_test_run.h"
#include "overlay/engine/motion_score.h"
#include "platform/defaults/user_defaults.h"

namespace {

using Equities = std::map<long long, double>;

// Percent rounded to a whole number, halves away from zero.
double wholePercent(double value) { return std::round(value); }

// Card codes compared as the same card: upper case, a leading "T" as "10".
std::string normalCard(const std::string& card) {
    std::string key = card;
    for (auto& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (!key.empty() && key[0] == 'T') key.replace(0, 1, "10");
    return key;
}

bool containsCard(const std::vector<std::string>& cards, const std::string& card) {
    const auto key = normalCard(card);
    return std::any_of(cards.begin(), cards.end(), [&](const std::string& c) { return normalCard(c) == key; });
}

// Seat ids best first: greater value first, equal values in the seats' order.
std::vector<long long> aheadOrder(const Equities& values, const std::vector<EquityMoments::Seat>& seats) {
    std::vector<long long> ids;
    for (const auto& s : seats) ids.push_back(s.seatId);
    auto valueOf = [&](long long id) {
        auto it = values.find(id);
        return it == values.end() ? 0.0 : it->second;
    };
    std::stable_sort(ids.begin(), ids.end(), [&](long long a, long long b) { return valueOf(a) > valueOf(b); });
    return ids;
}

MotionPart part(std::string name, MotionRole role, MotionMechanism mechanism, double size,
                std::vector<std::string> after = {}, std::optional<std::string> with = std::nullopt) {
    MotionPart p;
    p.name = std::move(name);
    p.role = role;
    p.mechanism = mechanism;
    p.size = size;
    p.after = std::move(after);
    p.with = std::move(with);
    return p;
}

MotionScore swingScore(std::int64_t delta) {
    using R = MotionRole;
    using M = MotionMechanism;
    std::vector<MotionPart> parts{
        part("edge", R::light, M::trace, 1920),
        part("scrim", R::light, M::fade, 0),
        part("shelf", R::surface, M::pour, 1920),
        part("player", R::figure, M::rise, 600),
        part("number", R::value, M::slam, 0),
        part("count", R::value, M::count, double(delta < 0 ? -delta : delta), {}, "number"),
        part("name", R::title, M::wipe, 360),
        part("now", R::title, M::wipe, 300, {"name"}),
        part("card", R::detail, M::deal, 90, {"number"}),
        part("turn", R::detail, M::flip, 0, {"card"}),
    };
    for (int i = 0; i < 4; ++i) parts.push_back(part("chevron" + std::to_string(i), R::accent, M::tick, 0));
    return MotionScore::compose(MotionClass::midHand, parts, MotionClock{30});
}

MotionScore needsScore(double equity, int rows) {
    using R = MotionRole;
    using M = MotionMechanism;
    std::vector<MotionPart> parts{
        part("edges", R::light, M::trace, 1740),
        part("foot", R::light, M::trace, 1740),
        part("block", R::surface, M::pour, 1740),
        part("player", R::figure, M::rise, 620),
        part("odds", R::value, M::slam, 0),
        part("count", R::value, M::count, std::max(equity, 1.0), {}, "odds"),
        part("words", R::title, M::scan, 640),
    };
    for (int row = 0; row < rows; ++row)
        parts.push_back(part("cards" + std::to_string(row), R::detail, M::deal, 120,
                             row == 0 ? std::vector<std::string>{"odds"} : std::vector<std::string>{}));
    parts.push_back(part("rule", R::accent, M::tick, 0));
    return MotionScore::compose(MotionClass::midHand, parts, MotionClock{30});
}

}  // namespace

void EquityMoments::cue(Sound plain, Sound sportsForm, double at) { cues.push_back({sports ? sportsForm : plain, at}); }

void EquityMoments::observe(const Input& input, double now) {
    if (input.handNumber != hand) {
        resetForHand();
        hand = input.handNumber;
    }
    if (!input.live) {
        exitAll(now);
        lastBoard = input.board;
        return;
    }

    Equities equities;
    double sum = 0;
    int withChips = 0;
    for (const auto& s : input.seats) {
        equities[s.seatId] = wholePercent(s.equity);
        sum += s.equity;
        if (s.hasChips) ++withChips;
    }
    const bool valid = input.seats.size() >= 2 && std::abs(sum - 100) <= 3;
    const bool runout = input.eligible && valid && !input.anyUnread && !input.actionPending && withChips < 2;

    if (lockedAt && !standDown && (!input.eligible || input.actionPending)) {
        standDown = true;
        exitAll(now);
    }
    if (runout && !lockedAt && !standDown && input.board.size() < 5) {
        lockedAt = now;
        if (input.seats.size() == 2) startFaceOff(input, equities, now);
        else if (input.seats.size() >= 3 && input.seats.size() <= 6) startAhead(input, equities, now);
        lastEquity = equities;
        lastBoard = input.board;
    }
    if (!lockedAt || standDown) {
        lastBoard = input.board;
        return;
    }

    if (lastBoard.size() < input.board.size() && std::equal(lastBoard.begin(), lastBoard.end(), input.board.begin())) {
        lastCardAt = now;
        cardArrived(input, lastBoard.size(), equities, valid, now);
    }

    if (valid) {
        if (pendingTurn) {
            if (now - pendingTurn->at > 2.0) {
                pendingTurn.reset();
            } else if (equities != pendingTurn->before) {
                const PendingTurn turn = *pendingTurn;
                pendingTurn.reset();
                buildSwing(input, turn.card, turn.before, turn.at, now);
            }
        }
        const double settle = std::max(now, lastCardAt.value_or(now) + 0.45);
        if (faceOff && equities != faceOff->numbers.now) {
            faceOff->numbers.previous = faceOff->numbers.now;
            faceOff->numbers.now = equities;
            faceOff->numbers.changedAt = settle;
        }
        if (ahead && !ahead->exitAt) advanceAhead(equities, settle);
        if (input.board.size() == 5 && ahead && !ahead->exitAt) {
            const double crown = std::max(now, ahead->numbers.changedAt.value_or(now) + 0.55);
            for (const auto& s : ahead->seats) {
                auto it = equities.find(s.seatId);
                if (it != equities.end() && it->second >= 99.5) {
                    ahead->winner = s.seatId;
                    ahead->winnerAt = crown;
                    cues.push_back({Sound::aheadWin, crown});
                    break;
                }
            }
            ahead->exitAt = crown + 2.6;
        }
        lastEquity = equities;
    }

    if (!needs) {
        std::optional<Needs> candidate;
        const auto& outs = input.outs;
        if (!needsDone && input.seats.size() == 2 && input.board.size() == 4 && outs && outs->street == "river" &&
            outs->boardIndex == 0 && outs->seats.size() == 1 && !outs->seats[0].outs.empty() &&
            outs->seats[0].outs.size() <= 16) {
            const auto& outsSeat = outs->seats[0];
            for (const auto& s : input.seats) {
                if (s.seatId != outsSeat.seatId) continue;
                Needs n;
                n.seat = s;
                n.cards = outsSeat.outs;
                n.chop = outsSeat.chop;
                n.equity = wholePercent(s.equity);
                candidate = std::move(n);
                break;
            }
        }
        needsCandidate = std::move(candidate);
    }

    lastBoard = input.board;
    advance(now);
}

void EquityMoments::startFaceOff(const Input& input, const Equities& equities, double now) {
    FaceOff f;
    f.left = input.seats[0];
    f.right = input.seats[1];
    if (f.left.called && !f.right.called) std::swap(f.left, f.right);
    f.numbers.now = f.numbers.previous = equities;
    f.start = now + 0.35;
    f.exitAt = f.start + 4.2;
    faceOff = std::move(f);
    cue(Sound::faceOffIn, Sound::faceOffSportsIn, faceOff->start);
}

void EquityMoments::startAhead(const Input& input, const Equities& equities, double now) {
    Ahead a;
    a.start = now + 0.35;
    a.seats = input.seats;
    a.numbers.now = a.numbers.previous = equities;
    a.order = a.previousOrder = aheadOrder(equities, a.seats);
    ahead = std::move(a);
    cue(Sound::aheadIn, Sound::aheadSportsIn, ahead->start);
}

void EquityMoments::cardArrived(const Input& input, std::size_t oldCount, const Equities& equities, bool valid,
                                double now) {
    if (oldCount == 3 && input.board.size() == 4) {
        const std::string& card = input.board[3];
        if (!valid || equities == lastEquity) pendingTurn = PendingTurn{card, lastEquity, now};
        else buildSwing(input, card, lastEquity, now, now);
    }
    if (input.board.size() == 5) {
        const std::string& river = input.board[4];
        if (swing && swing->exitAt > now + 0.2) swing->exitAt = std::max(swing->start, now + 0.2);
        if (faceOff && faceOff->exitAt > now + 0.25) faceOff->exitAt = std::max(now + 0.25, faceOff->start + 1.6);
        if (needs && !needs->result) {
            needs->result = containsCard(needs->cards, river)  ? NeedsResult::hit
                            : containsCard(needs->chop, river) ? NeedsResult::split
                                                               : NeedsResult::brick;
            needs->river = river;
            needs->resolvedAt = now + 0.1;
            needs->exitAt = *needs->resolvedAt + 2.6;
            if (needs->result == NeedsResult::brick) cues.push_back({Sound::needsBrick, *needs->resolvedAt});
            if (sports) cues.push_back({Sound::momentOutSports, *needs->exitAt});
        }
        needsDone = true;
        needsCandidate.reset();
        pendingTurn.reset();
    }
}

void EquityMoments::buildSwing(const Input& input, const std::string& card, const Equities& before, double at,
                               double now) {
    if (swing || ahead) return;
    const Seat* leader = nullptr;
    double best = 0;
    for (const auto& s : input.seats) {
        const double v = wholePercent(s.equity);
        if (!leader || v > best) leader = &s, best = v;
    }
    if (!leader) return;
    for (const auto& s : input.seats)
        if (&s != leader && wholePercent(s.equity) == best) return;  // no single leader
    auto was = before.find(leader->seatId);
    if (was == before.end()) return;
    const double jump = best - was->second;
    if (!(jump >= 25)) return;

    double entry = std::max(now, at + 0.55);
    if (faceOff && faceOff->exitAt > entry - 0.05) {
        faceOff->exitAt = std::max(entry - 0.05, faceOff->start + 1.6);
        entry = std::max(entry, faceOff->exitAt + 0.2);
    }
    Swing s;
    s.seat = *leader;
    s.delta = std::int64_t(jump);
    s.card = card;
    s.nowEquity = best;
    s.start = entry;
    s.exitAt = entry + 2.8;
    swing = s;
    if (!sports) {
        cues.push_back({Sound::swingIn, entry});
        return;
    }
    cues.push_back({Sound::swingSportsIn, entry});
    const MotionScore score = swingScore(s.delta);
    for (const auto& [name, frame] : score.impacts) {
        if (name != "count") continue;
        cues.push_back({Sound::swingSportsLock, entry + frame / score.clock.fps});
        break;
    }
}

void EquityMoments::advanceAhead(const Equities& equities, double settle) {
    Equities restricted;
    for (const auto& s : ahead->seats) {
        auto it = equities.find(s.seatId);
        if (it == equities.end()) return;
        restricted[s.seatId] = it->second;
    }
    if (restricted == ahead->numbers.now) return;
    ahead->numbers.previous = ahead->numbers.now;
    ahead->numbers.now = restricted;
    ahead->numbers.changedAt = settle;
    const auto oldOrder = ahead->order;
    ahead->previousOrder = oldOrder;
    ahead->order = aheadOrder(restricted, ahead->seats);
    if (ahead->order != oldOrder) cues.push_back({Sound::aheadMove, settle});
    if (!ahead->order.empty() && (oldOrder.empty() || oldOrder.front() != ahead->order.front())) {
        if (!(restricted[ahead->order.front()] >= 99.5)) cues.push_back({Sound::aheadLead, settle + 0.55});
    }
}

int EquityMoments::outsRows(int n) { return n <= 0 ? 1 : std::min(6, (n + 1) / 2); }

std::pair<int, int> EquityMoments::outsRowColumn(int i, int n) {
    const int rows = outsRows(n);
    const int perRow = (std::max(n, 1) + rows - 1) / rows;
    const int row = std::min(i / perRow, rows - 1);
    return {row, i - perRow * row};
}

void EquityMoments::advance(double now) {
    if (faceOff && !faceOff->outCued && now >= faceOff->exitAt - 0.1) {
        faceOff->outCued = true;
        if (now <= faceOff->exitAt + 0.15) cue(Sound::momentOut, Sound::momentOutSports, std::max(faceOff->exitAt, now));
    }
    if (needs || needsDone || standDown || !needsCandidate || pendingTurn) return;
    const std::optional<double> reference = lastCardAt ? lastCardAt : lockedAt;
    if (!reference) return;
    if (now < *reference + 0.85) return;
    if (swing && now < swing->exitAt + 0.38 + 0.15) return;
    if (faceOff && now < faceOff->exitAt + 0.4 + 0.15) return;
    needs = std::move(needsCandidate);
    needsCandidate.reset();
    needs->start = now;

    const int n = int(needs->cards.size());
    if (sports) {
        cues.push_back({Sound::needsSportsIn, now});
        const MotionScore score = needsScore(needs->equity, outsRows(n));
        for (int i = 0; i < n; ++i) {
            const auto [row, column] = outsRowColumn(i, n);
            const MotionBeat* beat = score.beat("cards" + std::to_string(row));
            const double frame = (beat ? beat->start : 0) + column;
            cues.push_back({Sound::needsTick, now + frame / score.clock.fps + 0.18});
        }
    } else {
        for (int i = 0; i < n; ++i) cues.push_back({Sound::needsTick, now + 0.3 + 0.05 * i});
    }
}

void EquityMoments::exitAll(double now) {
    if (faceOff && faceOff->exitAt > now) {
        faceOff->exitAt = now;
        faceOff->outCued = true;
    }
    if (swing && swing->exitAt > now) swing->exitAt = now;
    if (needs && (!needs->exitAt || *needs->exitAt > now)) needs->exitAt = now;
    if (ahead && (!ahead->exitAt || *ahead->exitAt > now)) ahead->exitAt = now;
    needsCandidate.reset();
    pendingTurn.reset();
}

void EquityMoments::resetForHand() {
    faceOff.reset();
    swing.reset();
    needs.reset();
    ahead.reset();
    needsCandidate.reset();
    pendingTurn.reset();
    lockedAt.reset();
    standDown = false;
    lastBoard.clear();
    lastEquity.clear();
    lastCardAt.reset();
    needsDone = false;
    cues.clear();
}

bool EquityMoments::isActive(double now) const {
    if (faceOff && faceOff->exitAt + 0.4 > now) return true;
    if (swing && swing->exitAt + 0.38 > now) return true;
    if (needs && (!needs->exitAt || *needs->exitAt + 0.4 > now)) return true;
    if (ahead && (!ahead->exitAt || *ahead->exitAt + 0.45 > now)) return true;
    return needsCandidate.has_value();
}

namespace {
// Rises over 0.18 s from the entry, falls over 0.25 s from exit + fall offset.
float envelope(double now, double start, std::optional<double> exitAt, double fallOffset, double tail) {
    if (now < start) return 0;
    if (exitAt && !(now < *exitAt + tail + 0.5)) return 0;
    const double rise = std::min((now - start) / 0.18, 1.0);
    double fall = 0;
    if (exitAt) fall = std::clamp((now - *exitAt - fallOffset) * 4, 0.0, 1.0);
    return float(rise * (1 - fall));
}
}  // namespace

float EquityMoments::highlightAlpha(double now) const {
    float a = 0;
    if (swing) a = std::max(a, envelope(now, swing->start, swing->exitAt, 0.323, 0.38));
    if (faceOff) a = std::max(a, envelope(now, faceOff->start, faceOff->exitAt, 0.16, 0.4));
    if (needs) a = std::max(a, envelope(now, needs->start, needs->exitAt, 0.16, 0.4));
    return a;
}

float EquityMoments::heartbeatPulse(bool second, double now) const {
    if (!heartbeatSince || now < *heartbeatSince) return 0;
    const double elapsed = now - *heartbeatSince;
    const double p = elapsed - std::floor(elapsed);
    const double o = second ? 0.13 : 0;
    auto beat = [](double x) { return std::exp(-(x / 0.06) * (x / 0.06)); };
    return float(std::min(1.0, std::max(beat(p - 0.01 - o), 0.7 * beat(p - 0.25 - o))));
}

double EquityMoments::Numbers::displayedEquity(long long seatId, double t) const {
    const auto current = now.find(seatId);
    const double target = current == now.end() ? 0 : current->second;
    if (!changedAt) return target;
    const auto before = previous.find(seatId);
    const double from = before == previous.end() ? target : before->second;
    const double f = (t - *changedAt) / 0.55;
    double w;
    if (f <= 0) w = 0;
    else if (f < 0.5) w = 4 * f * f * f;
    else if (f <= 1) w = 1 - 0.5 * (2 - 2 * f) * (2 - 2 * f) * (2 - 2 * f);
    else w = 1;
    return from + (target - from) * w;
}

bool equityMomentsEnabled() {
    static const bool enabled = [] {
        if (isSelfTestRun()) return true;
        const auto stored = platform::UserDefaults::standard().object("EquityMomentsEnabled");
        const bool* flag = stored ? stored->boolean() : nullptr;
        return flag ? *flag : true;
    }();
    return enabled;
}
