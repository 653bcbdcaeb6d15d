// korvel-tool tune: fits the modern evaluation's weights to game results.
// Each position is traced once into a sparse feature vector; the value of a
// position is then linear in the weights, and Adam minimises the mean squared
// error between sigmoid(K * value) and the result, K fitted first.
#include "tool/tune/tune.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "board/board.h"
#include "board/fen.h"
#include "eval/modern.h"
#include "tool/commands.h"

namespace {

// ln(10) / 400 lets std::exp stand in for a power of ten: 10^(-x / 400) equals exp(-x *
// LN10_OVER_400).
constexpr double LN10_OVER_400 = 2.302585092994046 / 400.0;

// The exponent grows with k times value, so only their product matters: k = 1 with value 400 gives
// 1 / (1 + 0.1), about 0.909, and a value of 0 gives 0.5 for any k.
double sigmoid(double k, double value) { return 1.0 / (1.0 + std::exp(-k * value * LN10_OVER_400)); }

// Runs work(begin, end, thread) over [0, count) split into even chunks.
template <typename Work>
void in_parallel(std::size_t count, int threads, Work work) {
    if (threads < 1) threads = 1;
    // Small inputs run on the calling thread as thread 0, so a caller needs at least one result
    // slot even when it asked for no threads.
    if (threads == 1 || count < 1000) {
        work(std::size_t{0}, count, 0);
        return;
    }
    std::vector<std::thread> pool;
    // The chunk is rounded up so that no item is left over: 1000 items on 3 threads give chunks of
    // 334, 334 and 332.
    const std::size_t chunk = (count + threads - 1) / threads;
    for (int t = 0; t < threads; t++) {
        const std::size_t begin = chunk * t;
        const std::size_t end = begin + chunk < count ? begin + chunk : count;
        // Rounding up can use up the items early. 1000 items on 64 threads make chunks of 16, so
        // thread 63 would begin at 1008 and is not started; its result slot keeps its initial
        // value.
        if (begin >= end) break;
        pool.emplace_back(work, begin, end, t);
    }
    // The callers' lambdas hold references to their locals, so all threads must finish before this
    // returns.
    for (std::thread& th : pool) th.join();
}

// The last field of a FEN: its move number (0 when it has none).
int fen_fullmove(const std::string& fen) {
    // The caller passes text whose trailing spaces parse_tune_line has cut; otherwise the last
    // field would be empty and read as 0. A last field that is no number, such as "-", also gives
    // 0.
    const auto space = fen.find_last_of(' ');
    return space == std::string::npos ? 0 : std::atoi(fen.c_str() + space + 1);
}

// FNV-1a: the same on every run and build.
std::uint64_t text_hash(const std::string& text) {
    std::uint64_t h = 14695981039346656037ULL;
    // The unsigned char matters: a signed byte above 127 would be sign-extended and flip the upper
    // bits of h, so the hash would depend on the platform's char.
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ULL;
    return h;
}

}  // namespace

// Splits at the last bar, trims both sides and checks the outline of the FEN. The outputs are
// written as they are found, so after a false return fen and result may already have changed.
bool parse_tune_line(const std::string& line, std::string& fen, float& result, std::string& error) {
    const auto bar = line.rfind('|');
    if (bar == std::string::npos) {
        error = "no '|' between the FEN and the result";
        return false;
    }
    std::size_t end = bar;
    while (end > 0 && line[end - 1] == ' ') end--;
    fen = line.substr(0, end);
    std::size_t start = bar + 1;
    while (start < line.size() && line[start] == ' ') start++;
    std::string word = line.substr(start);
    while (!word.empty() && (word.back() == ' ' || word.back() == '\r')) word.pop_back();
    // The word must match exactly, and only three float values can come out, all exactly
    // representable. tool_tune relies on this when it compares results with != to find the start
    // of a game.
    if (word == "1.0" || word == "1")
        result = 1.0f;
    else if (word == "0.5")
        result = 0.5f;
    else if (word == "0.0" || word == "0")
        result = 0.0f;
    else {
        error = "the result is not 1.0, 0.5 or 0.0";
        return false;
    }
    // Six fields, the first with eight ranks: anything less would end the
    // process in the FEN reader.
    int fields = 0, slashes = 0;
    bool in_field = false;
    for (char c : fen) {
        // A run of spaces counts as one separator, because a field is counted at its first
        // character and not at the space.
        if (c == ' ') {
            in_field = false;
        } else if (!in_field) {
            in_field = true;
            fields++;
        }
        // Slashes count only within the first field, the piece placement, where seven of them
        // separate eight ranks. The field count is raised before this test, so the field's first
        // character is included.
        if (c == '/' && fields == 1) slashes++;
    }
    // Four fields are enough to pass: placement, side to move, castling and en passant. The two
    // move counters may be absent.
    if (fields < 4 || slashes != 7) {
        error = "not a FEN";
        return false;
    }
    return true;
}

// Each thread traces its own range of positions into a private TuneData, and the parts are then
// appended in thread order. The positions therefore keep the order of fens whatever the thread
// count, and no lock is needed. results must be as long as fens.
void build_tune_data(const std::vector<std::string>& fens, const std::vector<float>& results,
                     const ModernParams& params, int threads, TuneData& data) {
    const std::size_t count = fens.size();
    std::vector<TuneData> parts(threads > 0 ? threads : 1);
    std::vector<std::size_t> part_of(parts.size(), 0);
    in_parallel(count, threads, [&](std::size_t begin, std::size_t end, int t) {
        std::unique_ptr<Board> board = std::make_unique<Board>();
        std::unique_ptr<ModernTrace> trace = std::make_unique<ModernTrace>();
        TuneData& part = parts[t];
        for (std::size_t i = begin; i < end; i++) {
            board_from_fen(*board, fens[i].c_str());
            modern_trace(*board, params, *trace);
            TunePosition p;
            // This index counts from the start of the thread's own feature list; the merge below
            // turns it into an index into the whole list.
            p.first = static_cast<std::uint32_t>(part.features.size());
            p.count = 0;
            p.result = results[i];
            constexpr double DIVISOR = double{MODERN_PHASE_MAX} * MODERN_UNIT * MODERN_SCALE_MAX;
            // Phase blend, scale and units are folded into two factors, so the value is a plain
            // weighted sum. At phase 0 and full scale the opening factor is 1 / MODERN_UNIT and
            // the endgame factor 0; at MODERN_PHASE_MAX it is the reverse. Phase and scale stay as
            // traced here while the weights move.
            p.opening_factor = static_cast<float>((MODERN_PHASE_MAX - trace->phase) * trace->scale / DIVISOR);
            p.endgame_factor = static_cast<float>(trace->phase * trace->scale / DIVISOR);
            for (int f = 0; f < MODERN_PARAM_COUNT; f++) {
                if (trace->coef[f] == 0) continue;
                // The index is stored in 16 unsigned bits and the coefficient in 16 signed bits,
                // so MODERN_PARAM_COUNT and the trace's coefficients have to stay within those
                // ranges.
                part.features.push_back({static_cast<std::uint16_t>(f), static_cast<std::int16_t>(trace->coef[f])});
                p.count++;
            }
            part.positions.push_back(p);
        }
    });
    for (TuneData& part : parts) {
        // Taken before the part's features are appended. If data already holds 500 features, a
        // position whose first is 20 moves to 520. Starting from the current size also keeps
        // positions from an earlier call valid.
        const auto offset = static_cast<std::uint32_t>(data.features.size());
        for (TunePosition p : part.positions) {
            p.first += offset;
            data.positions.push_back(p);
        }
        data.features.insert(data.features.end(), part.features.begin(), part.features.end());
    }
}

// Sums the opening and endgame halves separately, each coefficient against its weight at 2i or 2i
// + 1, then blends them with the position's factors. p must belong to data, since its first
// indexes data's feature list.
double tune_eval(const TuneData& data, const TunePosition& p, const double* weights) {
    double opening = 0, endgame = 0;
    const TuneFeature* f = data.features.data() + p.first;
    for (int i = 0; i < p.count; i++) {
        opening += f[i].coef * weights[2 * f[i].index];
        endgame += f[i].coef * weights[2 * f[i].index + 1];
    }
    return opening * p.opening_factor + endgame * p.endgame_factor;
}

double tune_error(const TuneData& data, const double* weights, double k, int threads) {
    std::vector<double> sums(threads > 0 ? threads : 1, 0.0);
    in_parallel(data.positions.size(), threads, [&](std::size_t begin, std::size_t end, int t) {
        double sum = 0;
        for (std::size_t i = begin; i < end; i++) {
            const TunePosition& p = data.positions[i];
            const double e = p.result - sigmoid(k, tune_eval(data, p, weights));
            sum += e * e;
        }
        // The sum is gathered in a local and stored once, so threads do not keep writing to
        // neighbouring slots. Each thread index has its own slot, which makes a lock unnecessary.
        sums[t] = sum;
    });
    double total = 0;
    for (double s : sums) total += s;
    // An empty set gives 0 instead of dividing by zero; tool_tune depends on this when nothing is
    // held out.
    return data.positions.empty() ? 0.0 : total / static_cast<double>(data.positions.size());
}

double tune_fit_k(const TuneData& data, const double* weights, int threads) {
    // The error is smooth and has one minimum in K: narrow a bracket by
    // golden sections.
    double lo = 0.05, hi = 5.0;
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    // The two probes start near 1.94 and 3.11. Because the ratio's square is 1 minus the ratio,
    // one old probe always lands where the next round needs one, so a round costs a single new
    // pass over the data.
    double a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
    double fa = tune_error(data, weights, a, threads), fb = tune_error(data, weights, b, threads);
    for (int i = 0; i < 40; i++) {
        // A lower error at a means the minimum lies below b. In the first round the bracket
        // becomes 0.05 to 3.11, the old a at 1.94 serves as the new b, and only a new a near 1.22
        // is evaluated.
        if (fa < fb) {
            hi = b;
            b = a;
            fb = fa;
            a = hi - ratio * (hi - lo);
            fa = tune_error(data, weights, a, threads);
        } else {
            lo = a;
            a = b;
            fa = fb;
            b = lo + ratio * (hi - lo);
            fb = tune_error(data, weights, b, threads);
        }
    }
    // After 40 rounds the bracket is about 2e-8 wide, so its middle is precise enough. The result
    // cannot leave 0.05 to 5; a minimum outside gives a value next to that end.
    return (lo + hi) / 2;
}

void tune_gradient(const TuneData& data, const double* weights, double k, int threads, std::vector<double>& gradient) {
    const int parts = threads > 0 ? threads : 1;
    // Each thread adds into a full-size gradient of its own, because positions in different chunks
    // touch the same weights.
    std::vector<std::vector<double>> partial(parts, std::vector<double>(2 * MODERN_PARAM_COUNT, 0.0));
    in_parallel(data.positions.size(), threads, [&](std::size_t begin, std::size_t end, int t) {
        std::vector<double>& g = partial[t];
        for (std::size_t i = begin; i < end; i++) {
            const TunePosition& p = data.positions[i];
            const double s = sigmoid(k, tune_eval(data, p, weights));
            // d/dvalue of (result - s)^2.
            const double d = -2.0 * (p.result - s) * s * (1.0 - s) * k * LN10_OVER_400;
            // The value is linear in the weights, so the chain rule only needs the factor and the
            // coefficient. For a won game with s = 0.5 and k = 1, d is about -0.00144: negative,
            // so raising the value lowers the error.
            const double d_opening = d * p.opening_factor, d_endgame = d * p.endgame_factor;
            const TuneFeature* f = data.features.data() + p.first;
            for (int j = 0; j < p.count; j++) {
                g[2 * f[j].index] += d_opening * f[j].coef;
                g[2 * f[j].index + 1] += d_endgame * f[j].coef;
            }
        }
    });
    // The vector is resized and cleared here, so a caller can pass the same one every epoch
    // without old sums leaking in.
    gradient.assign(2 * MODERN_PARAM_COUNT, 0.0);
    // Dividing by the count matches the mean in tune_error. With no positions the divisor is 1 and
    // the gradient is all zeros.
    const double n = data.positions.empty() ? 1.0 : static_cast<double>(data.positions.size());
    for (const std::vector<double>& g : partial)
        for (int i = 0; i < 2 * MODERN_PARAM_COUNT; i++) gradient[i] += g[i] / n;
}

// tune_adam follows the derivative of this sum, adding 2 * l2 * (weight - start) itself, so a
// change to the pull must be made in both places. With l2 = 0.001, one weight moved by 3 adds
// 0.009.
double tune_objective(const TuneData& data, const std::vector<double>& weights, const std::vector<double>& start,
                      double k, const TuneSettings& settings) {
    double pull = 0;
    for (std::size_t i = 0; i < weights.size(); i++) pull += (weights[i] - start[i]) * (weights[i] - start[i]);
    return tune_error(data, weights.data(), k, settings.threads) + settings.l2 * pull;
}

void tune_adam(const TuneData& data, std::vector<double>& weights, double k, const TuneSettings& settings,
               const TuneData* held_out) {
    constexpr double BETA1 = 0.9, BETA2 = 0.999, EPSILON = 1e-12;
    // Copied before the first step, because the L2 pull is measured from these values throughout
    // the run.
    const std::vector<double> start = weights;
    std::vector<double> m(weights.size(), 0.0), v(weights.size(), 0.0), gradient;
    std::vector<double> best = weights;
    const bool watch = held_out != nullptr && !held_out->positions.empty();
    // The starting weights are the first candidate, as epoch 0. If no check beats them on the
    // held-out set, the function hands them back unchanged.
    double best_error = watch ? tune_error(*held_out, weights.data(), k, settings.threads) : 0.0;
    int best_epoch = 0;
    double beta1_power = 1, beta2_power = 1;
    for (int epoch = 1; epoch <= settings.epochs; epoch++) {
        tune_gradient(data, weights.data(), k, settings.threads, gradient);
        beta1_power *= BETA1;
        beta2_power *= BETA2;
        for (std::size_t i = 0; i < weights.size(); i++) {
            // A frozen weight gets neither a gradient step nor the pull. When frozen is not empty
            // it must have one entry per weight.
            if (!settings.frozen.empty() && settings.frozen[i]) continue;
            const double g = gradient[i] + 2 * settings.l2 * (weights[i] - start[i]);
            m[i] = BETA1 * m[i] + (1 - BETA1) * g;
            v[i] = BETA2 * v[i] + (1 - BETA2) * g * g;
            // The averages start at zero and would be too small early on; dividing by 1 -
            // beta^epoch corrects that. In epoch 1, m is 0.1 g and m_hat is g, so each weight with
            // a clear gradient moves by about the full rate.
            const double m_hat = m[i] / (1 - beta1_power), v_hat = v[i] / (1 - beta2_power);
            // EPSILON keeps the division defined when v_hat is 0: a weight that no position uses
            // gives 0 / 1e-12 and stays put.
            weights[i] -= settings.rate * m_hat / (std::sqrt(v_hat) + EPSILON);
        }
        // The last epoch is checked too, so its weights can also be chosen: 120 epochs with a
        // check every 50 look at 50, 100 and 120. check_every must not be 0.
        const bool check = epoch % settings.check_every == 0 || epoch == settings.epochs;
        if (!check) continue;
        const double held = watch ? tune_error(*held_out, weights.data(), k, settings.threads) : 0.0;
        // Only a strict improvement replaces the kept weights, so a tie goes to the earlier epoch.
        if (watch && held < best_error) {
            best_error = held;
            best = weights;
            best_epoch = epoch;
        }
        if (settings.report)
            std::fprintf(stderr, "epoch %5d  error %.7f  held out %.7f\n", epoch,
                         tune_error(data, weights.data(), k, settings.threads), held);
    }
    if (watch) {
        weights = best;
        if (settings.report) std::fprintf(stderr, "kept the weights of epoch %d\n", best_epoch);
    }
}

// weights must already have 2 * MODERN_PARAM_COUNT entries, as only the groups found are
// overwritten. A text without the record's opening line changes nothing and returns true; a false
// return may come after some groups were already stored.
bool read_weights_source(const std::string& text, std::vector<double>& weights, std::string& error) {
    std::istringstream lines(text);
    const ModernParamGroup* group = nullptr;
    int filled = 0;
    // A group's size is known to be right only once the next heading or the end of the record is
    // reached, so both places call this.
    auto close_group = [&]() {
        if (group != nullptr && filled != group->size) {
            error = std::string("group ") + group->name + " has " + std::to_string(filled) + " weights, not " +
                    std::to_string(group->size);
            return false;
        }
        group = nullptr;
        return true;
    };
    bool in_record = false;
    for (std::string line; std::getline(lines, line);) {
        // Lines before the record are passed over, so the note at the top of the file is not taken
        // for a group heading.
        if (line.find("MODERN_WEIGHTS = {{") != std::string::npos) {
            in_record = true;
            continue;
        }
        if (!in_record) continue;
        const auto first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        if (line.compare(first, 3, "}};") == 0) break;
        if (line.compare(first, 3, "// ") == 0) {
            if (!close_group()) return false;
            const std::string name = line.substr(first + 3);
            for (const ModernParamGroup& g : MODERN_PARAM_GROUP_LIST)
                if (name == g.name) group = &g;
            // close_group has just cleared the pointer, so null here means that no group has
            // exactly this name.
            if (group == nullptr) {
                error = "no weight group " + name;
                return false;
            }
            filled = 0;
            continue;
        }
        for (std::size_t at = line.find('{'); at != std::string::npos; at = line.find('{', at + 1)) {
            int opening, endgame;
            if (group == nullptr || std::sscanf(line.c_str() + at, "{%d, %d}", &opening, &endgame) != 2) {
                error = "unreadable line: " + line;
                return false;
            }
            // Surplus weights are counted but not stored, which protects the next group's values.
            // Five pairs in a group of three store three, and close_group then reports 5 instead
            // of 3.
            if (filled < group->size) {
                weights[2 * (group->start + filled)] = opening;
                weights[2 * (group->start + filled) + 1] = endgame;
            }
            filled++;
        }
    }
    return close_group();
}

bool tune_freeze_groups(const std::string& prefixes, std::vector<bool>& frozen) {
    // Resizing keeps marks already set, so repeated --freeze options add up.
    frozen.resize(2 * MODERN_PARAM_COUNT, false);
    std::istringstream words(prefixes);
    for (std::string prefix; std::getline(words, prefix, ',');) {
        bool found = false;
        for (const ModernParamGroup& group : MODERN_PARAM_GROUP_LIST) {
            // An empty prefix would match every group, so it is made to match none: "A,,B" fails
            // instead of freezing everything.
            if (prefix.empty() || std::strncmp(group.name, prefix.c_str(), prefix.size()) != 0) continue;
            found = true;
            // Both halves of each weight are frozen: a group starting at 10 with 3 weights marks
            // entries 20 to 25.
            for (int i = 2 * group.start; i < 2 * (group.start + group.size); i++) frozen[i] = true;
        }
        if (!found) return false;
    }
    return true;
}

// The record's opening line, the "// " headings and the closing "}};" are what read_weights_source
// looks for, so the output can be given back through --start. Change the two functions together.
std::string modern_weights_source(const std::vector<double>& weights, const std::string& note) {
    std::ostringstream out;
    out << "// The modern evaluation's weights, as `korvel-tool tune` writes them.\n";
    std::istringstream lines(note);
    for (std::string line; std::getline(lines, line);) out << "// " << line << "\n";
    out << "#include \"eval/modern_params.h\"\n\n";
    out << "// clang-format off\n";
    out << "const ModernParams MODERN_WEIGHTS = {{\n";
    for (const ModernParamGroup& group : MODERN_PARAM_GROUP_LIST) {
        out << "    // " << group.name << "\n";
        const int per_line = std::strncmp(group.name, "PSQT", 4) == 0 ? 4 : 8;
        for (int i = 0; i < group.size; i++) {
            const int w = group.start + i;
            // lround rounds halves away from zero, 12.5 to 13 and -12.5 to -13, so the written
            // weights can differ slightly from those the reported errors were measured with.
            out << (i % per_line == 0 ? "    " : " ") << "{" << std::lround(weights[2 * w]) << ", "
                << std::lround(weights[2 * w + 1]) << "},";
            if (i % per_line == per_line - 1 || i == group.size - 1) out << "\n";
        }
    }
    out << "}};\n";
    out << "// clang-format on\n";
    return out.str();
}

// argv[0] is the data file here, not the program, so options start at index 1. Returns 2 for bad
// usage and 1 when a file cannot be used or no training positions are found.
int tool_tune(int argc, char** argv) {
    const char* usage =
        "usage: korvel-tool tune <data file> [--epochs N] [--rate R] [--l2 L] [--threads N] [--validation PERCENT] "
        "[--check EPOCHS] [--freeze GROUP,...] [--start FILE] [--output FILE]\n"
        "  data lines: <FEN> | <result>, the result 1.0, 0.5 or 0.0 from White's point of view\n";
    if (argc < 1) {
        std::fputs(usage, stderr);
        return 2;
    }
    TuneSettings settings;
    settings.threads = 4;
    settings.report = true;
    int validation_percent = 10;
    const char* output = nullptr;
    const char* start = nullptr;
    for (int i = 1; i < argc; i++) {
        // An option given last without its value matches no branch and ends in the usage message.
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--epochs") == 0 && has_value)
            settings.epochs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--rate") == 0 && has_value)
            settings.rate = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--check") == 0 && has_value)
            settings.check_every = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--l2") == 0 && has_value)
            settings.l2 = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--threads") == 0 && has_value)
            settings.threads = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--validation") == 0 && has_value)
            validation_percent = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--freeze") == 0 && has_value) {
            if (!tune_freeze_groups(argv[++i], settings.frozen)) {
                std::fprintf(stderr, "korvel-tool tune: no weight group starts with a name in %s\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--start") == 0 && has_value)
            start = argv[++i];
        else if (std::strcmp(argv[i], "--output") == 0 && has_value)
            output = argv[++i];
        else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    // atoi and atof turn text that is no number into 0, which this check refuses for the rate,
    // threads and check interval but accepts where 0 is a valid setting.
    if (settings.epochs < 0 || settings.rate <= 0 || settings.l2 < 0 || settings.check_every < 1 ||
        settings.threads < 1 || settings.threads > 64 || validation_percent < 0 || validation_percent > 50) {
        std::fputs(usage, stderr);
        return 2;
    }

    std::ifstream in(argv[0]);
    if (!in) {
        std::fprintf(stderr, "korvel-tool tune: cannot read %s\n", argv[0]);
        return 1;
    }
    // Whole games are held out to show whether the fit generalises: the
    // positions of one game share its result and are far more alike than
    // positions of two. A game's lines come together with rising move
    // numbers; it is held out by a hash of its first position, so the choice
    // stays when files are joined in another order or grow.
    std::vector<std::string> fens[2];
    std::vector<float> results[2];
    long line_number = 0, skipped = 0, games = 0;
    int set = 0, last_fullmove = 0;
    // No result equals -1, so the first valid line always opens a game.
    float last_result = -1;
    for (std::string line; std::getline(in, line);) {
        line_number++;
        if (line.empty() || line[0] == '#') continue;
        std::string fen, error;
        float result;
        if (!parse_tune_line(line, fen, result, error)) {
            if (skipped++ < 5) std::fprintf(stderr, "line %ld skipped: %s\n", line_number, error.c_str());
            continue;
        }
        const int fullmove = fen_fullmove(fen);
        // An equal move number continues the game, since White's and Black's turns share it: 30,
        // 30, 31 is one game, and a following 8 starts another.
        if (result != last_result || fullmove < last_fullmove) {
            games++;
            // The choice holds until the next game starts: set 1 is held out, set 0 trains. At 10
            // percent a hash ending in 07 is held out and one ending in 10 is not.
            set = validation_percent > 0 && text_hash(fen) % 100 < static_cast<std::uint64_t>(validation_percent);
        }
        last_result = result;
        last_fullmove = fullmove;
        fens[set].push_back(fen);
        results[set].push_back(result);
    }
    if (fens[0].empty()) {
        std::fprintf(stderr, "korvel-tool tune: no positions in %s\n", argv[0]);
        return 1;
    }
    std::vector<double> weights(2 * MODERN_PARAM_COUNT);
    for (int i = 0; i < MODERN_PARAM_COUNT; i++) {
        weights[2 * i] = MODERN_WEIGHTS.w[i].opening;
        weights[2 * i + 1] = MODERN_WEIGHTS.w[i].endgame;
    }
    if (start != nullptr) {
        std::ifstream start_in(start);
        std::stringstream text;
        text << start_in.rdbuf();
        std::string error;
        if (!start_in || !read_weights_source(text.str(), weights, error)) {
            std::fprintf(stderr, "korvel-tool tune: %s: %s\n", start, start_in ? error.c_str() : "cannot read");
            return 1;
        }
    }
    // The trace takes integer parameters, so the weights are rounded for it; the fit itself goes
    // on from the doubles.
    ModernParams start_params;
    for (int i = 0; i < MODERN_PARAM_COUNT; i++)
        start_params.w[i] = {static_cast<int>(std::lround(weights[2 * i])),
                             static_cast<int>(std::lround(weights[2 * i + 1]))};

    TuneData train, validation;
    build_tune_data(fens[0], results[0], start_params, settings.threads, train);
    build_tune_data(fens[1], results[1], start_params, settings.threads, validation);
    std::fprintf(stderr, "positions: %zu training, %zu held out, from %ld games; %ld lines skipped; %zu coefficients\n",
                 train.positions.size(), validation.positions.size(), games, skipped, train.features.size());
    // K is fitted once, on the training positions with the starting weights, and then stays fixed.
    // The errors before and after are therefore on the same scale and differ only through the
    // weights.
    const double k = tune_fit_k(train, weights.data(), settings.threads);
    const double train_before = tune_error(train, weights.data(), k, settings.threads);
    const double held_before = tune_error(validation, weights.data(), k, settings.threads);
    std::fprintf(stderr, "K %.4f; error before: %.7f training, %.7f held out\n", k, train_before, held_before);
    tune_adam(train, weights, k, settings, &validation);
    const double train_after = tune_error(train, weights.data(), k, settings.threads);
    const double held_after = tune_error(validation, weights.data(), k, settings.threads);
    std::fprintf(stderr, "error after: %.7f training, %.7f held out\n", train_after, held_after);

    char note[512];
    std::snprintf(note, sizeof note,
                  "Tuned on %zu positions (%zu held out), %d epochs, Adam step %g, L2 %g, K %.4f:\n"
                  "mean squared error %.6f -> %.6f (held out %.6f -> %.6f).",
                  train.positions.size(), validation.positions.size(), settings.epochs, settings.rate, settings.l2, k,
                  train_before, train_after, held_before, held_after);
    // The line break inside the note is fine, because the writer puts comment signs before each of
    // its lines.
    const std::string source = modern_weights_source(weights, note);
    // Progress and errors go to stderr, so the source on stdout can be redirected straight into a
    // file.
    if (output == nullptr) {
        std::fputs(source.c_str(), stdout);
        return 0;
    }
    std::ofstream out(output);
    out << source;
    if (!out) {
        std::fprintf(stderr, "korvel-tool tune: cannot write %s\n", output);
        return 1;
    }
    std::fprintf(stderr, "weights written to %s\n", output);
    return 0;
}
