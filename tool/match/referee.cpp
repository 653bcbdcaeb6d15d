// Refereeing a game with the engine's own board, move list and draw rules.
#include "tool/match/referee.h"

#include <cctype>
#include <sstream>
#include <string_view>

#include "attack/attack_tables.h"
#include "board/draw.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "shell/position.h"
#include "tool/match/san.h"

namespace {

// Keeps the rules of a match game on top of the engine's own board. fen_is_playable vets text
// before any board is built for play, and referee_start relies on it and then resets the game
// state. After that, each referee_play call checks one move and advances the board, the move list
// and the position command together, so the three describe the same game. referee_end judges
// whatever position the board then holds.
bool is_placement(const std::string& field) {
    int rank_count = 1, squares = 0;
    int kings[2] = {0, 0};
    for (char c : field) {
        if (c == '/') {
            // Each rank must fill exactly eight squares before the slash; the last rank has no
            // slash and is checked at the return.
            if (squares != 8) return false;
            rank_count++;
            squares = 0;
        } else if (c >= '1' && c <= '8') {
            squares += c - '0';
        } else if (std::string_view("pnbrqkPNBRQK").find(c) != std::string_view::npos) {
            squares++;
            if (c == 'k') kings[0]++;
            if (c == 'K') kings[1]++;
        } else {
            return false;
        }
        if (squares > 8) return false;
    }
    return rank_count == 8 && squares == 8 && kings[0] == 1 && kings[1] == 1;
}

bool is_number(const std::string& s) {
    // Six digits at most keeps the value within the range of std::stoi, which referee_start calls
    // on the move number.
    if (s.empty() || s.size() > 6) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

bool fen_is_playable(const std::string& fen, bool chess960) {
    // The fields board_from_fen would stop the process on are checked first.
    std::istringstream in(fen);
    std::string placement, side, castle, ep, fifty, move;
    if (!(in >> placement >> side >> castle >> ep)) return false;
    if (!is_placement(placement) || (side != "w" && side != "b")) return false;
    if (chess960 && castle != "-") {
        // X-FEN and Shredder-FEN letters, in any order.
        if (castle.find_first_not_of("KQkqABCDEFGHabcdefgh") != std::string::npos) return false;
    } else if (castle != "-") {
        // The letters in this order, each at most once.
        std::size_t at = 0;
        for (char c : castle) {
            // The search starts after the last letter found, so order and uniqueness are checked
            // in one pass: "Kq" passes, "qK" and "KK" do not.
            const std::size_t found = std::string_view("KQkq").find(c, at);
            if (found == std::string_view::npos) return false;
            at = found + 1;
        }
    }
    if (ep != "-" && (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || ep[1] < '1' || ep[1] > '8')) return false;
    // The two counters come together or not at all; a fifth field without a numeric sixth is
    // refused.
    if (in >> fifty && (!is_number(fifty) || !(in >> move) || !is_number(move))) return false;
    int pieces[2] = {0, 0};
    for (char c : placement)
        if (std::isalpha(static_cast<unsigned char>(c))) pieces[std::isupper(static_cast<unsigned char>(c)) ? 1 : 0]++;
    if (pieces[0] > 16 || pieces[1] > 16) return false;
    Board board;
    board_from_fen(board, fen.c_str(), chess960);
    // XOR with 3 gives the other colour. If the side to move already attacks that king, the
    // previous move left it in check, which no legal game allows.
    return !square_is_attacked(board, board.side, king_square(board, board.side ^ 3));
}

bool referee_start(Referee& referee, const std::string& fen, bool chess960) {
    if (!fen_is_playable(fen, chess960)) return false;
    board_from_fen(referee.board, fen.c_str(), chess960);
    referee.start_fen = fen;
    std::istringstream in(fen);
    std::string field;
    for (int i = 0; i < 6 && in >> field; i++)
        if (i == 5) referee.fullmove = std::stoi(field);
    // A move number of 0 is accepted in the FEN but counted as 1.
    if (referee.fullmove < 1) referee.fullmove = 1;
    referee.moves.clear();
    referee.position_command = "position fen " + fen;
    return true;
}

bool referee_play(Referee& referee, const std::string& token, std::string* san) {
    Board& board = referee.board;
    if (token.size() != 4 && token.size() != 5) return false;
    const int move = move_from_text(token.c_str(), board);
    if (move == MOVE_NONE) return false;
    // Text that parses as a move is not yet proof of legality, so the move must also be in the
    // generated list.
    MoveList legal;
    gen_legal_moves(board, legal);
    bool listed = false;
    for (int i = 0; i < legal.count; i++) listed = listed || legal.moves[i] == move;
    if (!listed) return false;
    // SAN is made before the move is played because it depends on the position the move starts
    // from.
    if (san != nullptr) *san = move_to_san(board, move);
    char text[8];
    move_to_text(move, text, sizeof text);
    // The side is saved first, since playing the move passes the turn.
    const int mover = board.side;
    if (!play_move_text(board, text, static_cast<int>(std::string_view(text).size()))) return false;
    if (mover == BLACK) referee.fullmove++;
    // The word "moves" is added once, before the first move; later moves need only a space.
    referee.position_command += referee.moves.empty() ? " moves " : " ";
    referee.position_command += text;
    referee.moves.push_back(text);
    return true;
}

bool has_more_than_king(const Board& board, int colour) {
    // Piece indices: black even, white odd, kings last.
    const int first = colour == WHITE ? INDEX_WHITE_PAWN : INDEX_BLACK_PAWN;
    // Steps of two stay with one colour, and the bound stops before either king.
    for (int index = first; index < INDEX_BLACK_KING; index += 2)
        if (board.piece_count[index] != 0) return true;
    return false;
}

GameEnd referee_end(Referee& referee) {
    Board& board = referee.board;
    MoveList legal;
    gen_legal_moves(board, legal);
    if (legal.count == 0) return side_in_check(board) ? GameEnd::CHECKMATE : GameEnd::STALEMATE;
    if (insufficient_material(board)) return GameEnd::INSUFFICIENT_MATERIAL;
    if (board.fifty_count >= FIFTY_MOVE_PLIES) return GameEnd::FIFTY_MOVES;
    // Two earlier occurrences and the current one make three.
    if (earlier_occurrences(board) >= 2) return GameEnd::REPETITION;
    return GameEnd::NONE;
}
