// Fuzz target for board_from_fen: any bytes as FEN text, read with and
// without the Chess960 castling field. An accepted text
// must give a consistent board (keys and sums equal the from-scratch ones)
// with the fields the independent reading predicts, and survive a round trip
// through FEN; a rejected one must stop with the bad-FEN message at the pos
// the independent reading gives, inside the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/fen.h"
#include "fuzz/fatal_trap.h"
#include "fuzz/fen_model.h"
#include "shell/options.h"
#include "shell/startup.h"

namespace {

Board board;
Board round_trip;

struct FenCall {
    Board* board;
    const char* text;
    int length;
    bool chess960;
};

void call_fen(void* context) {
    auto* call = static_cast<FenCall*>(context);
    board_from_fen_text(*call->board, call->text, call->length, call->chess960);
}

[[noreturn]] void fault(const char* what, const std::string& fen, const std::string& detail = "") {
    std::fprintf(stderr, "FUZZ FAULT: %s %s\nFEN (%zu bytes): %.300s\n", what, detail.c_str(), fen.size(), fen.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    init_engine_tables();
    return 0;
}

namespace {

// One reading, with or without the Chess960 castling field.
void check_reading(const std::string& fen, const std::uint8_t* data, std::size_t size, bool chess960) {
    // An exact-size copy, so that any read past the length is caught.
    char* text = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
    if (size > 0) std::memcpy(text, data, size);

    const FenModel model = fen_model_read(fen, chess960);
    FenCall call{&board, text, static_cast<int>(size), chess960};
    const bool accepted = run_trapped(call_fen, &call);
    std::free(text);

    const std::string mode = chess960 ? "(Chess960)" : "";
    if (accepted != model.accepted)
        fault(accepted ? "accepted, expected rejection" : "rejected, expected accepted", fen, mode);
    if (!accepted) {
        int pos = -1;
        if (std::sscanf(fatal_trap_message.c_str(), "board_from_fen(): bad FEN (pos=%d)\n", &pos) != 1 ||
            fatal_trap_message != "board_from_fen(): bad FEN (pos=" + std::to_string(pos) + ")\n")
            fault("wrong message", fen, fatal_trap_message);
        if (pos < 0 || pos > static_cast<int>(size)) fault("pos outside the text", fen, std::to_string(pos));
        if (pos != model.error_pos)
            fault("pos differs", fen, std::to_string(pos) + " vs " + std::to_string(model.error_pos) + " " + mode);
        return;
    }
    if (!board_is_consistent(board)) fault("inconsistent board", fen, mode);
    const std::string difference = fen_model_difference(model, board);
    if (!difference.empty()) fault("differs from the model", fen, difference + " " + mode);
    if (waiting_king_in_check(board) != model.waiting_side_in_check) fault("waiting king check differs", fen, mode);

    const std::string written = board_to_fen(board);
    FenCall again{&round_trip, written.c_str(), static_cast<int>(written.size()), chess960};
    if (!run_trapped(call_fen, &again)) fault("written FEN rejected", fen, written);
    if (!(round_trip == board)) fault("round trip changed the board", fen, written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t MAX_FEN_BYTES = 4096;
    if (size > MAX_FEN_BYTES) return 0;
    const std::string fen(reinterpret_cast<const char*>(data), size);
    check_reading(fen, data, size, false);
    check_reading(fen, data, size, true);
    return 0;
}
