// The opening book: the PolyGlot entry and move codes, the file read whole
// and checked, the weighted choice, and the step of "go" that uses them.
#include "shell/book.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "board/board.h"
#include "board/move_text.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "search/records.h"
#include "shell/console.h"
#include "shell/go.h"
#include "shell/options.h"

namespace {

constexpr int MOVE_SQUARES_MASK = 0xFFF;  // origin and destination, the same bits in both codes
constexpr int BOOK_PROMOTION_SHIFT = 12;
constexpr int BOOK_PROMOTION_MASK = 7;
constexpr int BOOK_PROMOTION_MAX = 4;  // queen
constexpr int ENGINE_PROMOTION_SHIFT = 12;
constexpr int ENGINE_PROMOTION_MASK = 3;
constexpr int SQUARE_MASK = 63;
constexpr int FROM_SHIFT = 6;
// Castling's king squares, as Square64 (a1 = 0): the king on e1 or e8 and the
// rook in its corner; the engine's king lands two files away.
constexpr int E1 = 4, E8 = 60;
constexpr int FILE_A = 0, FILE_C = 2, FILE_G = 6, FILE_H = 7;
// A book of this size is far beyond any opening book; the cap keeps a wrong
// file name from taking the machine's memory.
constexpr long BOOK_MAX_BYTES = 1L << 28;

std::uint64_t read_big_endian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; i++) value = value << 8 | bytes[i];
    return value;
}

void write_big_endian(std::uint64_t value, unsigned char* bytes, int count) {
    for (int i = count - 1; i >= 0; i--) {
        bytes[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
}

// xorshift64*: a random number, never from a zero state.
std::uint64_t next_random(std::uint64_t& state) {
    if (state == 0) {
        // Seeded from the clock, so that each process plays its own lines.
        state =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1;  // never zero
    }
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
}

bool move_allowed(int move, const Move* allowed, int allowed_count) {
    if (allowed_count == 0) return true;
    for (int i = 0; i < allowed_count; i++)
        if (allowed[i] == move) return true;
    return false;
}

void report_refusal(const std::string& file, const std::string& reason) {
    send_line("info string book %s not used: %s", file.c_str(), reason.c_str());
}

}  // namespace

void book_entry_to_bytes(const BookEntry& entry, unsigned char* bytes) {
    write_big_endian(entry.key, bytes, 8);
    write_big_endian(entry.move, bytes + 8, 2);
    write_big_endian(entry.weight, bytes + 10, 2);
    write_big_endian(entry.learn, bytes + 12, 4);
}

BookEntry book_entry_from_bytes(const unsigned char* bytes) {
    BookEntry entry;
    entry.key = read_big_endian(bytes, 8);
    entry.move = static_cast<std::uint16_t>(read_big_endian(bytes + 8, 2));
    entry.weight = static_cast<std::uint16_t>(read_big_endian(bytes + 10, 2));
    entry.learn = static_cast<std::uint32_t>(read_big_endian(bytes + 12, 4));
    return entry;
}

std::uint16_t book_move_code(int move) {
    int code = move & MOVE_SQUARES_MASK;
    if (move_is_castle(move)) {
        const int to = move_to(move);
        const int rook_file = (to & 7) == FILE_G ? FILE_H : FILE_A;
        code = (code & ~SQUARE_MASK) | (to & ~7) | rook_file;
    } else if (move_is_promotion(move)) {
        code |= (((move >> ENGINE_PROMOTION_SHIFT) & ENGINE_PROMOTION_MASK) + 1) << BOOK_PROMOTION_SHIFT;
    }
    return static_cast<std::uint16_t>(code);
}

int book_move_in_position(Board& board, int code) {
    const int promotion = (code >> BOOK_PROMOTION_SHIFT) & BOOK_PROMOTION_MASK;
    if (promotion > BOOK_PROMOTION_MAX || (code >> 15) != 0) return MOVE_NONE;
    const int from = (code >> FROM_SHIFT) & SQUARE_MASK;
    int to = code & SQUARE_MASK;
    // The king taking its own rook in the corner is castling, which the
    // engine writes as the king's own two-square move.
    const int piece = board.squares[SQUARE_FROM_64[from]];
    if ((piece & board.side) == 0) return MOVE_NONE;  // no piece of the side to move
    if ((piece & KING_FLAG) != 0 && (from == E1 || from == E8) && (to & ~7) == (from & ~7)) {
        if ((to & 7) == FILE_H) to = (from & ~7) | FILE_G;
        if ((to & 7) == FILE_A) to = (from & ~7) | FILE_C;
    }
    MoveList list;
    gen_legal_moves(board, list);
    for (int i = 0; i < list.count; i++) {
        const int move = list.moves[i];
        if (move_from(move) != from || move_to(move) != to) continue;
        const int move_promotion =
            move_is_promotion(move) ? ((move >> ENGINE_PROMOTION_SHIFT) & ENGINE_PROMOTION_MASK) + 1 : 0;
        if (move_promotion == promotion) return move;
    }
    return MOVE_NONE;
}

bool book_read_file(const char* path, std::vector<BookEntry>& entries, std::string& reason) {
    entries.clear();
    // Regular files only: opening a FIFO would wait for a writer, and a
    // directory or a device is no book.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!error && status.type() != std::filesystem::file_type::regular) {
        reason = "is not a regular file";
        return false;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        reason = "cannot be opened";
        return false;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    std::rewind(file);
    if (size < 0) {
        reason = "cannot be read";
    } else if (size == 0) {
        reason = "is empty";
    } else if (size > BOOK_MAX_BYTES) {
        reason = "is too large";
    } else if (size % BOOK_ENTRY_BYTES != 0) {
        reason = "is not a whole number of 16-byte entries";
    } else {
        entries.reserve(static_cast<std::size_t>(size / BOOK_ENTRY_BYTES));
        unsigned char bytes[BOOK_ENTRY_BYTES];
        while (std::fread(bytes, 1, BOOK_ENTRY_BYTES, file) == BOOK_ENTRY_BYTES)
            entries.push_back(book_entry_from_bytes(bytes));
        if (static_cast<long>(entries.size()) * BOOK_ENTRY_BYTES != size)
            reason = "cannot be read";
        else if (!std::is_sorted(entries.begin(), entries.end(),
                                 [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; }))
            reason = "is not sorted by position key";
        else
            reason.clear();
    }
    std::fclose(file);
    if (!reason.empty()) entries.clear();
    return reason.empty();
}

int book_choose(const std::vector<BookEntry>& entries, Board& board, const Move* allowed, int allowed_count, bool best,
                std::uint64_t& random) {
    const auto [first, last] = std::equal_range(entries.begin(), entries.end(), BookEntry{board.key, 0, 0, 0},
                                                [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; });
    // The candidates: at most one per entry of the key.
    MoveList candidates;
    candidates.count = 0;
    std::uint64_t total = 0;
    std::uint16_t weights[MOVE_LIST_CAPACITY];
    for (auto entry = first; entry != last && candidates.count < MOVE_LIST_CAPACITY; ++entry) {
        if (entry->weight == 0) continue;
        const int move = book_move_in_position(board, entry->move);
        if (move == MOVE_NONE || !move_allowed(move, allowed, allowed_count)) continue;
        weights[candidates.count] = entry->weight;
        move_list_add(candidates, move);
        total += entry->weight;
    }
    if (candidates.count == 0) return MOVE_NONE;
    int chosen = 0;
    if (best) {
        for (int i = 1; i < candidates.count; i++)
            if (weights[i] > weights[chosen]) chosen = i;
    } else {
        std::uint64_t pick = next_random(random) % total;
        while (pick >= weights[chosen]) pick -= weights[chosen++];
    }
    return candidates.moves[chosen];
}

bool book_applies(const OptionStore& options, const GoParameters& p) {
    if (!option_bool(options, OptionId::OWN_BOOK) || p.infinite || p.ponder || p.mate >= 0) return false;
    return p.wtime >= 0.0 || p.btime >= 0.0 || p.movetime >= 0.0 || p.depth >= 0 || p.has_nodes;
}

int book_move_for_go(Book& book, const OptionStore& options, const Board& position, Board& scratch,
                     const SearchLimits& limits) {
    const char* name = option_value(options, OptionId::BOOK_FILE);
    // "<empty>" is how some GUIs send an empty string back.
    if (name == nullptr || name[0] == '\0' || text_equal_nocase(name, "<empty>")) return MOVE_NONE;
    if (!book.current || book.file != name) {
        book.current = true;
        book.file = name;
        std::string reason;
        if (!book_read_file(name, book.entries, reason)) report_refusal(book.file, reason);
    }
    if (book.entries.empty()) return MOVE_NONE;
    scratch = position;
    return book_choose(book.entries, scratch, limits.root_moves, limits.root_move_count,
                       option_bool(options, OptionId::BOOK_BEST_MOVE), book.random);
}

void send_book_move(int move) {
    char text[GO_MOVE_TEXT_SIZE + 2];
    move_to_text(move, text, sizeof text);
    send_line("info string book move %s", text);
    send_line("bestmove %s", text);
}
