// The strength limit: the level table, the choice among the root lines, and
// the search whose internal lines stay internal.
#include "shell/strength.h"

#include <cmath>
#include <random>
#include <utility>

#include "board/board.h"
#include "search/driver.h"
#include "search/records.h"
#include "shell/options.h"
#include "shell/reports.h"

namespace {

// The calibrated levels, weakest first: a few root lines and a small budget
// with a wide choice at the bottom (clear mistakes), the search's own best
// line nearly always at the top (no gross blunders).
struct StrengthAnchor {
    int elo;
    StrengthLevel level;
};

inline constexpr StrengthAnchor STRENGTH_ANCHORS[] = {
    {1320, {6000, 4, 50, 150}},
    {1550, {28000, 3, 35, 100}},
    {1700, {80000, 3, 20, 60}},
    {1850, {240000, 3, 16, 50}},
};
inline constexpr int STRENGTH_ANCHOR_COUNT = static_cast<int>(sizeof STRENGTH_ANCHORS / sizeof STRENGTH_ANCHORS[0]);
static_assert(STRENGTH_ANCHORS[0].elo == STRENGTH_ELO_MIN);
static_assert(STRENGTH_ANCHORS[STRENGTH_ANCHOR_COUNT - 1].elo == STRENGTH_ELO_MAX);

int interpolate(int low, int high, double t) { return static_cast<int>(std::lround(low + (high - low) * t)); }

// Golden-ratio mixing of the seed with the position, so that a fixed seed
// still differs from position to position.
constexpr std::uint64_t SEED_MIX = 0x9E3779B97F4A7C15ULL;

// The search's hooks with the line reports held back: the lines the search
// finds are candidates, not what the engine plays. Each completed iteration's
// lines are kept for the choice.
struct LimitedRun {
    SearchHooks* outer;
    int count;  // lines of the last completed iteration; 0 before the first
    BestLine lines[STRENGTH_MAX_LINES];
};

LimitedRun& run_of(void* context) { return *static_cast<LimitedRun*>(context); }

void limited_iteration_start(void* context, const Search& search, int depth) {
    const SearchHooks& outer = *run_of(context).outer;
    if (outer.iteration_start != nullptr) outer.iteration_start(outer.context, search, depth);
}

void limited_iteration_done(void* context, const Search& search, int depth) {
    LimitedRun& run = run_of(context);
    run.count = search.line_count < STRENGTH_MAX_LINES ? search.line_count : STRENGTH_MAX_LINES;
    for (int i = 0; i < run.count; i++) run.lines[i] = search_line(search, i);
    const SearchHooks& outer = *run.outer;
    if (outer.iteration_done != nullptr) outer.iteration_done(outer.context, search, depth);
}

void limited_current_move(void* context, const Search& search) {
    const SearchHooks& outer = *run_of(context).outer;
    if (outer.current_move != nullptr) outer.current_move(outer.context, search);
}

void limited_progress(void* context, const Search& search) {
    const SearchHooks& outer = *run_of(context).outer;
    if (outer.progress != nullptr) outer.progress(outer.context, search);
}

void limited_poll(void* context, Search& search) {
    const SearchHooks& outer = *run_of(context).outer;
    if (outer.poll != nullptr) outer.poll(outer.context, search);
}

// The shell's start of the move: its pending table work, on the move's clock.
void limited_started(void* context, Search& search) {
    const SearchHooks& outer = *run_of(context).outer;
    if (outer.started != nullptr) outer.started(outer.context, search);
}

}  // namespace

StrengthLevel strength_level(int elo) {
    if (elo <= STRENGTH_ANCHORS[0].elo) return STRENGTH_ANCHORS[0].level;
    for (int i = 1; i < STRENGTH_ANCHOR_COUNT; i++) {
        const StrengthAnchor& low = STRENGTH_ANCHORS[i - 1];
        const StrengthAnchor& high = STRENGTH_ANCHORS[i];
        if (elo > high.elo) continue;
        const double t = static_cast<double>(elo - low.elo) / (high.elo - low.elo);
        StrengthLevel level;
        level.nodes = std::llround(std::exp(std::log(static_cast<double>(low.level.nodes)) * (1.0 - t) +
                                            std::log(static_cast<double>(high.level.nodes)) * t));
        level.lines = interpolate(low.level.lines, high.level.lines, t);
        level.temperature = interpolate(low.level.temperature, high.level.temperature, t);
        level.margin = interpolate(low.level.margin, high.level.margin, t);
        return level;
    }
    return STRENGTH_ANCHORS[STRENGTH_ANCHOR_COUNT - 1].level;
}

StrengthPlay strength_from_options(const OptionStore& store, const Board& position) {
    StrengthPlay play;
    play.on = option_bool(store, OptionId::UCI_LIMIT_STRENGTH);
    if (!play.on) return play;
    play.level = strength_level(option_spin(store, OptionId::UCI_ELO));
    const int seed = option_spin(store, OptionId::STRENGTH_SEED);
    if (seed != 0)
        play.seed = (static_cast<std::uint64_t>(seed) * SEED_MIX) ^ position.key;
    else
        play.seed = (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    return play;
}

void strength_apply(const StrengthPlay& play, SearchSettings& settings, SearchLimits& limits) {
    if (!play.on) return;
    settings.mode = PlayingMode::CLASSIC;
    settings.multi_pv = play.level.lines;
    settings.network = nullptr;
    if (!limits.nodes_limited || limits.node_limit > play.level.nodes) {
        limits.nodes_limited = true;
        limits.node_limit = play.level.nodes;
    }
}

int strength_choose(const BestLine* lines, int count, const StrengthLevel& level, double uniform) {
    if (count <= 1 || level.temperature <= 0) return 0;
    double weights[STRENGTH_MAX_LINES];
    double total = 0.0;
    int eligible = 0;
    for (int i = 0; i < count && i < STRENGTH_MAX_LINES; i++) {
        const int behind = lines[0].value - lines[i].value;
        const bool allowed = lines[i].move != MOVE_NONE && behind <= level.margin;
        weights[i] = allowed ? std::exp(-static_cast<double>(behind) / level.temperature) : 0.0;
        total += weights[i];
        if (allowed) eligible = i + 1;
    }
    double point = uniform * total;
    for (int i = 0; i < eligible; i++) {
        point -= weights[i];
        if (point < 0.0) return i;
    }
    return eligible > 0 ? eligible - 1 : 0;
}

void run_strength_search(Search& search, const Board& root, const SearchLimits& limits, const SearchSettings& settings,
                         SearchHooks& hooks, const StrengthPlay& play) {
    LimitedRun run{};
    run.outer = &hooks;
    SearchHooks limited;
    limited.context = &run;
    limited.iteration_start = limited_iteration_start;
    limited.iteration_done = limited_iteration_done;
    limited.current_move = limited_current_move;
    limited.progress = limited_progress;
    limited.poll = limited_poll;
    limited.started = limited_started;
    run_search(search, root, limits, settings, limited);
    search.hooks = &hooks;

    // Stopped inside the first iteration: the search's own best move stands.
    if (run.count > 0) {
        std::mt19937_64 random(play.seed);
        const double uniform = std::generate_canonical<double, 64>(random);
        search.best = run.lines[strength_choose(run.lines, run.count, play.level, uniform)];
    }
    // Reported as the one line of the search.
    search.settings.multi_pv = 1;
    search.line = 0;
    if (search.best.move != MOVE_NONE && search.best.bound != 0) send_best_line(search);
}
