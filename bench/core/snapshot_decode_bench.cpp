// Decoding and applying one 9-seat snapshot against a bare parse of the same
// bytes, and building one render state and pushing it through the buffer.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "core/game/game_snapshot.h"
#include "core/model/render_state_buffer.h"
#include "core/model/render_state_builder.h"
#include "overlay/viewbased/game_state_snapshot.h"

namespace {

std::string nineSeatSnapshot() {
    nlohmann::json seats = nlohmann::json::array();
    const char* cards[][2] = {{"AS", "KD"}, {"7H", "7C"}, {"QS", "JS"}, {"2D", "9C"}, {"TH", "TC"},
                              {"5S", "6S"}, {"AD", "3C"}, {"KH", "QH"}, {"8D", "8S"}};
    for (int i = 0; i < 9; ++i) {
        seats.push_back({{"seat_id", i + 1}, {"name", "Player " + std::to_string(i + 1)},
                         {"cards", {cards[i][0], cards[i][1]}}, {"stack", 1000.0 + i * 37.5}, {"position", "UTG"},
                         {"in_hand", i % 3 != 0}, {"win_percentage", 10.0 + i}, {"bet_this_round", i * 10.0},
                         {"last_action", {{"type", "raise"}, {"amount", 120 + i}, {"raise_count", i % 4}}}});
    }
    nlohmann::json snapshot = {
        {"seats", seats}, {"board", {"2C", "7D", "JH"}}, {"pot", 1250.5}, {"street", "flop"}, {"button", 4},
        {"num_seats", 9}, {"hand_number", 57}, {"state_version", 1234}, {"hand_phase", "active"},
        {"game_mode", "holdem"}, {"current_bet", 80}, {"action_on", 6}, {"currency", "$"},
        {"blinds", {{"small_blind", 1}, {"big_blind", 2}}}, {"auto_stats_cards", true},
        {"locked_stats_cards", {"vpip", "leaders"}}, {"boards", {{"2C", "7D", "JH"}}},
        {"run_it_twice", {{"active", false}, {"shared_count", 0}}},
        {"tournament", {{"enabled", true}, {"name", "Friday"}, {"level", 5}, {"level_ends_at", 1.7e9},
                        {"places", {{{"place", 1}, {"amount", 500}}, {{"place", 2}, {"amount", 300}}}}}},
        {"stats_cards", {{"hand_number", 56}, {"cards", {{"biggest_pot", {{"amount", 470}, {"board", {"AS"}}}},
                                                        {"bluff", {{"player", "Player 2"}}}}}}},
        {"session_vpip", {{"Player 1", {{"hands", 50}, {"vpip_hands", 20}, {"vpip_pct", 40.0}}}}},
    };
    return snapshot.dump();
}

const std::string& bytes() {
    static const std::string text = nineSeatSnapshot();
    return text;
}

void BM_BareParse(benchmark::State& state) {
    for (auto _ : state) {
        auto parsed = nlohmann::json::parse(bytes());
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_BareParse);

// Parse once (with the caps), read the ordering header and decode from the same document.
void BM_DecodeSnapshot(benchmark::State& state) {
    for (auto _ : state) {
        auto document = JsonDocument::parse(bytes());
        auto header = readSnapshotHeader(*document);
        auto snapshot = GameSnapshot::decode(*document);
        benchmark::DoNotOptimize(header);
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_DecodeSnapshot);

GameStateSnapshot drawable() {
    auto snapshot = GameSnapshot::decodeBytes(bytes()).value();
    GameStateSnapshot s;
    s.seats = *snapshot.seats;
    s.board = *snapshot.board;
    s.boards = *snapshot.boards;
    s.pot = *snapshot.pot;
    s.handPhase = *snapshot.handPhase;
    s.actionOn = snapshot.actionOn;
    s.currentBet = *snapshot.currentBet;
    s.tournament = *snapshot.tournament;
    s.statsCards = snapshot.statsCards;
    return s;
}

void BM_BuildAndPush(benchmark::State& state) {
    const GameStateSnapshot snapshot = drawable();
    double now = 0;
    RenderStateBuffer buffer([&now] { return now; }, 0.2, 0.016);
    for (auto _ : state) {
        RenderState built = buildRenderState(snapshot, {now, now});
        buffer.push(built);
        now += 1.0 / 30.0;
    }
}
BENCHMARK(BM_BuildAndPush);

}  // namespace

BENCHMARK_MAIN();
