// The opening book: PolyGlot-format files read whole into memory, a
// position's entries found by its key, and a legal move chosen by weight.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"

struct Board;
struct GoParameters;
struct OptionStore;
struct SearchLimits;

// One entry of a PolyGlot book; on file 16 bytes, each field big-endian:
//   bytes 0-7    the position key (board.key is that key)
//   bytes 8-9    the move: bits 0-2 to-file, 3-5 to-row, 6-8 from-file,
//                9-11 from-row, 12-14 promotion (1 knight .. 4 queen);
//                castling is written as the king taking its own rook
//   bytes 10-11  the weight
//   bytes 12-15  learning data, unused
// The file is sorted by key; one key's entries stand together.
struct BookEntry {
    std::uint64_t key;
    std::uint16_t move;
    std::uint16_t weight;
    std::uint32_t learn;
};
inline constexpr int BOOK_ENTRY_BYTES = 16;

void book_entry_to_bytes(const BookEntry& entry, unsigned char* bytes);
BookEntry book_entry_from_bytes(const unsigned char* bytes);

// The book code of an engine move. Bits 0-11 are the engine's own origin and
// destination squares; a castle becomes the king taking the rook.
std::uint16_t book_move_code(int move);
// The legal move of the position that a book code names, else MOVE_NONE.
// The board is changed while it runs and restored.
int book_move_in_position(Board& board, int code);

// Reads a book file whole and checks its shape (whole entries, at least one,
// sorted by key). False, with the entries emptied and the reason in words,
// when it cannot be used.
bool book_read_file(const char* path, std::vector<BookEntry>& entries, std::string& reason);

// A book move of the position: legal, with a positive weight, among the
// allowed moves when any are given; the heaviest (the first of equals) when
// best, else one at random in proportion to the weights. MOVE_NONE when the
// book has none.
int book_choose(const std::vector<BookEntry>& entries, Board& board, const Move* allowed, int allowed_count, bool best,
                std::uint64_t& random);

// The shell's book: the file named by "Book File", read at the first "go"
// that uses it after a "setoption".
struct Book {
    std::vector<BookEntry> entries;  // empty: no usable book
    std::string file;                // the file the entries came from, or that was refused
    bool current = false;            // read (or refused) since the last "setoption"
    std::uint64_t random = 0;        // state of the weighted choice; 0 until first used
};

// Whether a "go" may be answered from the book: "OwnBook" on and a search
// that ends by itself under a clock, a move time, a depth or a node count.
// Infinite, ponder and mate searches, and a bare "go", search as usual.
bool book_applies(const OptionStore& options, const GoParameters& params);
// The book move for a "go" in the position, restricted to the root moves
// of the limits, or MOVE_NONE. The book is read first if the options changed;
// a refused file is reported with an "info string" once.
int book_move_for_go(Book& book, const OptionStore& options, const Board& position, Board& scratch,
                     const SearchLimits& limits);
// "info string book move <move>" and the "bestmove" line.
void send_book_move(int move);
