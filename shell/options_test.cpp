// The option table: defaults, lookup without regard to case, the readers'
// conversions, how "setoption" lines are taken apart, and the search
// settings read from the options.
#include "shell/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "testing/search_support.h"

namespace {

// The fixture drives the option code the way the protocol does: tests write through whole
// "setoption" lines and read back by name, by id or through the settings record. A line changes
// text in the store, and the readers convert that text later, so a test can check the stored words
// and their reading separately. GoogleTest builds a new fixture for every test and SetUp fills its
// store with the defaults, so no test sees another's changes. Inside a test, changes add up until
// options_init runs again.
class Options : public ::testing::Test {
protected:
    void SetUp() override { options_init(store); }
    // The value of an option found by name, as the protocol finds it; null if none.
    const char* value(const char* name) const {
        // The returned row is the link to the store: its id selects the stored text. An unknown
        // name gives no row, and null is passed on instead of being dereferenced.
        const OptionSpec* spec = option_spec(name);
        return spec != nullptr ? option_value(store, spec->id) : nullptr;
    }
    // An empty text leaves the line ending in "value " with its blank, which the command takes as
    // an empty value. The returned button row is ignored, so a name that matches nothing goes
    // unnoticed here.
    void set(const std::string& name, const std::string& text) {
        std::string line = "setoption name " + name + " value " + text;
        setoption_command(store, line.data());
    }
    SearchSettings settings() const { return search_settings(store); }
    OptionStore store;
};

// The settings' own defaults are the option table's: a default-constructed
// record is the engine a GUI gets without a "setoption".
TEST_F(Options, SettingsDefaultsAreTheTableDefaults) {
    EXPECT_TRUE(settings() == SearchSettings{});
    // Each bound row moves the settings away from the defaults when it
    // takes another value (a choice, a range end, the other check).
    for (const OptionSpec& spec : OPTION_TABLE) {
        // A row without a setter has no settings field to move, so the inequality below could not
        // hold for it.
        if (spec.set == nullptr) continue;
        // Only one row may differ at a time. Without the reset, the change left by an earlier row
        // would keep the records unequal and hide a later row whose setter does nothing.
        options_init(store);
        // A check takes the opposite word, and a combo takes its first choice unless that is the
        // default, then its second. Null stands for "use a number", so a bound row is expected to
        // be a check, a combo or a spin.
        const char* other =
            spec.type == OptionType::CHECK ? (std::string(spec.default_value) == "true" ? "false" : "true")
            : spec.type == OptionType::COMBO
                ? (std::string(spec.choices[0]) == spec.default_value ? spec.choices[1] : spec.choices[0])
                : nullptr;
        // The lower end is used unless it is the default itself. With a range of 1 to 300, a
        // default of 1 gives "300" and any other default gives "1". Both ends are in range, so
        // clamping can't turn the value back into the default.
        std::string text =
            other != nullptr
                ? other
                : std::to_string(std::string(spec.default_value) == std::to_string(spec.min) ? spec.max : spec.min);
        set(spec.name, text);
        EXPECT_FALSE(settings() == SearchSettings{}) << spec.name << " " << text;
    }
}

TEST_F(Options, DefaultsAndLookup) {
    for (const OptionSpec& spec : OPTION_TABLE) {
        ASSERT_NE(value(spec.name), nullptr) << spec.name;
        EXPECT_STREQ(value(spec.name), spec.default_value) << spec.name;
        // Comparing addresses shows that the lookup returns this very row. If two rows shared a
        // name, one of them would fail here.
        EXPECT_EQ(option_spec(spec.name), &spec) << spec.name;
    }
    EXPECT_EQ(option_spec("hash"), option_spec("Hash"));
    EXPECT_EQ(option_spec("CHECKS IN QUIESCENCE"), option_spec("Checks in Quiescence"));
    // A match needs the whole name: neither a prefix nor a trailing blank is forgiven, only the
    // case of letters.
    EXPECT_EQ(option_spec("Has"), nullptr);
    EXPECT_EQ(option_spec("Hash "), nullptr);
    EXPECT_EQ(option_spec(""), nullptr);
    EXPECT_EQ(value("NoSuchOption"), nullptr);
    EXPECT_EQ(option_spec("NoSuchOption"), nullptr);
    // A second initialisation replaces changed values by the defaults again.
    char line[] = "setoption name Hash value 99";
    setoption_command(store, line);
    options_init(store);
    EXPECT_STREQ(value("Hash"), "16");
}

// Every row is one a GUI can use: a unique name, a default its readers take
// as it stands (a boolean word, a number in range, one of the choices), and
// a range or choices only where the type has them.
TEST_F(Options, EveryRowIsConsistent) {
    for (int i = 0; i < OPTION_COUNT; i++) {
        const OptionSpec& spec = OPTION_TABLE[i];
        // Each pair is compared once, and without regard to case because the lookup ignores case
        // too: "Hash" and "HASH" as two rows would leave one unreachable.
        for (int j = 0; j < i; j++) EXPECT_FALSE(text_equal_nocase(spec.name, OPTION_TABLE[j].name)) << spec.name;
        int choices = 0;
        bool default_is_a_choice = false;
        for (const char* choice : spec.choices) {
            // The first null entry ends the list of choices; a row that fills the whole array ends
            // with the array.
            if (choice == nullptr) break;
            choices++;
            // The comparison is exact, so a default that differs from its choice only in case does
            // not count.
            default_is_a_choice |= std::string(choice) == spec.default_value;
        }
        switch (spec.type) {
            case OptionType::CHECK:
                EXPECT_TRUE(std::string(spec.default_value) == "true" || std::string(spec.default_value) == "false")
                    << spec.name;
                break;
            case OptionType::SPIN:
                EXPECT_LE(spec.min, spec.max) << spec.name;
                // option_int reads the text plainly and option_spin holds it in the range, so they
                // agree only when the default lies inside. For Hash, "16" gives 16 both ways,
                // while a default of "0" would give 0 and 1.
                EXPECT_EQ(option_int(store, spec.id), option_spin(store, spec.id))
                    << spec.name << ": default out of range";
                // Printing the number must give the default text back, which rules out spellings
                // such as "016" or "16x" that still read as 16.
                EXPECT_EQ(std::to_string(option_int(store, spec.id)), spec.default_value) << spec.name;
                break;
            case OptionType::COMBO:
                // The defaults test above relies on this as well: it takes the second choice when
                // the first is the default.
                EXPECT_GE(choices, 2) << spec.name;
                EXPECT_TRUE(default_is_a_choice) << spec.name;
                break;
            case OptionType::STRING:
                break;
            case OptionType::BUTTON:
                EXPECT_STREQ(spec.default_value, "") << spec.name;
                break;
        }
        if (spec.type != OptionType::COMBO) {
            EXPECT_EQ(choices, 0) << spec.name;
        }
    }
}

TEST_F(Options, SpinValuesAreHeldInTheirRange) {
    struct Case {
        const char* name;
        const char* value;
        int expected;
    };
    // Text that is no number reads as 0 and is then raised to the minimum, so "abc" gives 1 for
    // Hash. "99999999999" is too big for an int, reads as INT_MAX and comes down to 1024.
    const Case cases[] = {
        {"Hash", "0", 1},
        {"Hash", "-5", 1},
        {"Hash", "1024", 1024},
        {"Hash", "99999999999", 1024},
        {"Hash", "abc", 1},
        {"Aspiration Window", "300", 300},
        {"Aspiration Window", "301", 300},
        {"NullMove Reduction", "2", 2},
        {"NullMove Reduction", "0", 1},
    };
    for (const Case& c : cases) {
        std::string line = std::string("setoption name ") + c.name + " value " + c.value;
        setoption_command(store, line.data());
        // The range is applied on reading. The row is dereferenced unchecked, so names added to
        // the cases must exist in the table.
        EXPECT_EQ(option_spin(store, option_spec(c.name)->id), c.expected) << c.name << " " << c.value;
    }
    // Not a spin option: the plain reading.
    EXPECT_EQ(option_spin(store, OptionId::LOG), 0);
}

TEST(TextEqualNocase, Cases) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // The punctuation pairs sit right at the edges of the letters: "@" (0x40) comes just before
    // "A" and "[" (0x5B) just after "Z". Folding that merely flips or masks bit 0x20 would wrongly
    // match them.
    const Case cases[] = {
        {"", "", true},
        {"Hash", "hASH", true},
        {"Fail High", "fail high", true},
        {"Hash", "Hash ", false},  // lengths differ
        {"Hash", "Has", false},
        {"", "a", false},
        {"[", "{", false},  // 0x5B and 0x7B differ by the case bit but are no letters
        {"@", "`", false},
        {"\xC4", "\xE4", false},  // only ASCII letters fold
        {"a1", "A1", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_equal_nocase(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
        // The swapped call checks that the order of arguments does not matter, which counts most
        // when one text is a prefix of the other.
        EXPECT_EQ(text_equal_nocase(c.b, c.a), c.equal) << '"' << c.b << "\" vs \"" << c.a << '"';
    }
}

TEST_F(Options, ReadersConvertTheStoredText) {
    struct BoolCase {
        const char* value;
        bool expected;
    };
    // Only "true", "yes" and "1" in any case read as true; all other text is false. Blanks are not
    // trimmed, so " true" is false.
    const BoolCase bools[] = {
        {"true", true}, {"TRUE", true}, {"Yes", true}, {"1", true},      {"false", false}, {"no", false},
        {"0", false},   {"", false},    {"on", false}, {" true", false}, {"true ", false}, {"11", false},
    };
    for (const BoolCase& c : bools) {
        std::string line = std::string("setoption name Log value ") + c.value;
        setoption_command(store, line.data());
        EXPECT_EQ(option_bool(store, OptionId::LOG), c.expected) << '"' << c.value << '"';
    }

    struct IntCase {
        const char* value;
        int expected;
    };
    // Leading white space and one sign are accepted, then decimal digits up to the first other
    // character: "12abc" gives 12, "0x10" stops at the x and gives 0, and "- 5" has no digit after
    // its sign. Numbers beyond int stop at INT_MAX or INT_MIN instead of wrapping.
    const IntCase ints[] = {
        {"32", 32},
        {"  \t42", 42},
        {"+7", 7},
        {"-3", -3},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"0x10", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
    };
    for (const IntCase& c : ints) {
        std::string line = std::string("setoption name Hash value ") + c.value;
        setoption_command(store, line.data());
        // Hash has a range of 1 to 1024, yet -3 and INT_MAX come back here: the store keeps the
        // text as sent, and only the spin reader applies the range.
        EXPECT_EQ(option_int(store, OptionId::HASH), c.expected) << '"' << c.value << '"';
    }
}

TEST_F(Options, SetoptionTakesTheLineApart) {
    struct Case {
        const char* line;
        const char* option;
        const char* expected;  // the option's value afterwards
    };
    // The name ends at the first " value " and the rest of the line is the value, blanks included.
    // So "Hash value 1 value 2" stores "1 value 2", and LogFile keeps both its leading and
    // trailing blank.
    const Case cases[] = {
        {"setoption name Aspiration Window value 80", "Aspiration Window", "80"},
        {"setoption name hash value 32", "Hash", "32"},
        {"setoption name NullMove value never", "NullMove", "never"},
        {"setoption name LogFile value  a  b ", "LogFile", " a  b "},
        {"setoption name Hash value ", "Hash", ""},
        {"setoption name Hash value 1 value 2", "Hash", "1 value 2"},
        {"setoption name Checks in Quiescence value After NullMove", "Checks in Quiescence", "After NullMove"},
        // Each of these changes nothing.
        {"setoption name Hash  value 64", "Hash", "16"},  // the name ends in a blank
        {"setoption name Hash value", "Hash", "16"},      // no "value " with its blank
        {"setoption name Hash", "Hash", "16"},
        {"setoption value 8 name Hash", "Hash", "16"},  // value before name
        {"setoption name Hashes value 8", "Hash", "16"},
        {"setoption name\tHash value 8", "Hash", "16"},
        {"setoption name value Hash", "Hash", "16"},  // an empty name
    };
    for (const Case& c : cases) {
        // The cases that change nothing expect the default "16", so values from earlier cases must
        // be gone.
        options_init(store);
        // The command gets a writable copy, because the case lines are string literals and must
        // not be modified.
        std::string line = c.line;
        setoption_command(store, line.data());
        EXPECT_STREQ(value(c.option), c.expected) << c.line;
        // No other option moves.
        for (const OptionSpec& spec : OPTION_TABLE) {
            if (!text_equal_nocase(spec.name, c.option)) {
                EXPECT_STREQ(value(spec.name), spec.default_value) << c.line;
            }
        }
    }
}

// A button is pressed (returned to the caller) by its exact name, with or
// without a value, and stores nothing; every other line presses nothing.
TEST_F(Options, ButtonsArePressedNotStored) {
    struct Case {
        const char* line;
        bool pressed;
    };
    // Without " value " the name runs to the end of the line, so the trailing blank in "Clear Hash
    // " belongs to the name and spoils the match. With "value " after it, the name is cut before
    // that blank and matches.
    const Case cases[] = {
        {"setoption name Clear Hash", true},
        {"setoption name clear HASH", true},
        {"setoption name Clear Hash value true", true},
        {"setoption name Clear Hash value ", true},
        {"setoption name Clear Hash ", false},
        {"setoption name Clear", false},
        {"setoption name Hash", false},
        {"setoption name Hash value 8", false},
        {"setoption Clear Hash", false},
    };
    for (const Case& c : cases) {
        options_init(store);
        std::string line = c.line;
        const OptionSpec* pressed = setoption_command(store, line.data());
        EXPECT_EQ(pressed != nullptr, c.pressed) << c.line;
        if (pressed != nullptr) {
            EXPECT_STREQ(pressed->name, "Clear Hash") << c.line;
        }
        // Even "value true" leaves the stored text empty.
        EXPECT_STREQ(value("Clear Hash"), "") << c.line;
    }
    options_init(store);
}

TEST_F(Options, OptionValuesAreClampedToTheirRanges) {
    set("Aspiration Window", "0");
    set("NullMove Reduction", "9");
    // The settings are held in the same ranges as the spin reader: 0 is raised to 1, and a
    // reduction of 9 comes down to 3.
    EXPECT_EQ(settings().aspiration_window, 1);
    EXPECT_EQ(settings().null_move_reduction, 3);
    set("Aspiration Window", "-40");
    set("NullMove Reduction", "-2");
    EXPECT_EQ(settings().aspiration_window, 1);
    EXPECT_EQ(settings().null_move_reduction, 1);
    set("Aspiration Window", "100000");
    EXPECT_EQ(settings().aspiration_window, 300);
}

TEST_F(Options, ChecksInQuiescenceAndNullMoveReadings) {
    struct Case {
        const char* checks;
        int at_depth_zero, below_null;
    };
    // The store is not reset between cases, so order matters: "whatever" follows "NEVER" (0, 0)
    // and still gives 1, 1. An unknown word therefore replaces the old choice and reads like
    // "Always"; it is not refused.
    const Case cases[] = {{"Always", 1, 1}, {"after nullmove", 0, 1}, {"NEVER", 0, 0}, {"whatever", 1, 1}};
    for (const Case& c : cases) {
        set("Checks in Quiescence", c.checks);
        EXPECT_EQ(settings().checks_at_depth_zero, c.at_depth_zero) << c.checks;
        EXPECT_EQ(settings().checks_below_null, c.below_null) << c.checks;
    }
    set("NullMove", "never");
    EXPECT_EQ(settings().null_move, NullMoveMode::NEVER);
    set("NullMove", "ALWAYS");
    EXPECT_EQ(settings().null_move, NullMoveMode::ALWAYS);
    set("NullMove", "sometimes");
    // Here too the unknown word does not leave the previous ALWAYS in force but falls back to
    // FAIL_HIGH.
    EXPECT_EQ(settings().null_move, NullMoveMode::FAIL_HIGH);
}

// The mode is Classic unless "Modern" is chosen; each developer switch is
// read into its own field.
TEST_F(Options, PlayingModeAndModernSwitches) {
    EXPECT_EQ(settings().mode, PlayingMode::CLASSIC);
    EXPECT_TRUE(settings().complete_pv);
    struct Switch {
        const char* name;
        // A pointer to member lets one loop read whichever field belongs to the name. A new switch
        // needs a line in the list below to be covered.
        bool ModernFeatures::*field;
    };
    const Switch switches[] = {
        {"Modern Late Move Reductions", &ModernFeatures::late_move_reductions},
        {"Modern Futility Pruning", &ModernFeatures::futility_pruning},
        {"Modern Late Move Pruning", &ModernFeatures::late_move_pruning},
        {"Modern Reverse Futility", &ModernFeatures::reverse_futility},
        {"Modern Razoring", &ModernFeatures::razoring},
        {"Modern Adaptive NullMove", &ModernFeatures::adaptive_null_move},
        {"Modern Internal Iterative Reduction", &ModernFeatures::internal_iterative_reduction},
        {"Modern History Malus", &ModernFeatures::history_malus},
        {"Modern PV Table Cutoffs", &ModernFeatures::pv_table_cutoffs},
        {"Modern Aspiration", &ModernFeatures::aspiration},
        {"Modern Evaluation", &ModernFeatures::evaluation},
        {"Modern Time Use", &ModernFeatures::time_use},
        {"Modern Improving", &ModernFeatures::improving},
        {"Modern SEE Pruning", &ModernFeatures::see_pruning},
        {"Modern Delta Pruning", &ModernFeatures::delta_pruning},
        {"Modern Node Time", &ModernFeatures::node_time},
        {"Modern Helper Depths", &ModernFeatures::helper_depths},
        {"Modern Best Thread", &ModernFeatures::best_thread},
        {"Modern Continuation History", &ModernFeatures::continuation_history},
        {"Modern Capture History", &ModernFeatures::capture_history},
        {"Modern Correction History", &ModernFeatures::correction_history},
        {"Modern Table Lines", &ModernFeatures::table_lines},
        {"Modern Decisive Positions", &ModernFeatures::decisive_positions},
        {"Modern Keep History", &ModernFeatures::keep_history},
        {"Modern Piece Correction", &ModernFeatures::piece_correction},
        {"Modern Move Correction", &ModernFeatures::move_correction},
        {"Modern Reduce Losing Captures", &ModernFeatures::reduce_losing_captures},
    };
    for (const Switch& sw : switches) {
        const OptionSpec* spec = option_spec(sw.name);
        // This must end the test on failure, since the next line dereferences the row.
        ASSERT_NE(spec, nullptr) << sw.name;
        EXPECT_FALSE(spec->advertised) << sw.name;
        // The default is read, not assumed, so the check works for switches that start on as well
        // as off.
        const bool by_default = settings().modern.*sw.field;
        set(sw.name, by_default ? "false" : "true");
        EXPECT_NE(settings().modern.*sw.field, by_default) << sw.name;
        // No other switch moved.
        for (const Switch& other : switches) {
            if (other.field != sw.field) {
                // The other fields are compared with a default-constructed record. That holds only
                // because each pass ends by setting its switch back to its default; otherwise the
                // next pass would report it as moved.
                EXPECT_EQ(settings().modern.*other.field, ModernFeatures{}.*other.field)
                    << sw.name << " moved " << other.name;
            }
        }
        set(sw.name, by_default ? "true" : "false");
    }
    set("Playing Mode", "modern");
    EXPECT_EQ(settings().mode, PlayingMode::MODERN);
    // Modern's table cut-offs at PV nodes are Modern's search's own rule:
    // "Complete PV" reads as it is set.
    EXPECT_TRUE(settings().complete_pv);
    set("Playing Mode", "Classic");
    EXPECT_EQ(settings().mode, PlayingMode::CLASSIC);
}

}  // namespace
