// Every chance of the computer fighters' rules, asked at each value its
// draw can take from 0 up to its n (or a few for odd and even): a chance of
// 1/n comes up at 0 and n alone, so a rule drawing another modulus, also a
// divisor or a multiple of n, answers otherwise at one of them.  Each row
// sets the records where the rule's other tests hold and fixes its other
// draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chara/battle_cpu.h"
#include "chara/chara_open.h"
#include "match/field_object.h"
#include "match/player_manager.h"
#include "platform/core/crt.h"
#include "roster/vask_pelutu.h"
#include "tests/roster/cpu_hook_cases.h"

namespace {

using rostertest::DrawWanted;
using rostertest::HookCall;
using rostertest::NotRemainder;
using rostertest::Remainder;
using rostertest::Seats;

// What a hook answers: the button word it returns and the special it asks for through its out
// parameter, with -1 for no request. The defaulted comparison covers both, so a rule that gives
// the right word but also asks for a special counts as wrong.
struct Answer {
    std::uint16_t word = 0;
    std::int32_t request = -1;
    bool operator==(const Answer&) const = default;
};

constexpr Answer kNothing{};
// Word leaves the request at -1 and Request leaves the word at 0, so each expects the other half
// of the answer to stay unused.
constexpr Answer Word(std::uint16_t w) { return {w, -1}; }
constexpr Answer Request(std::int32_t r) { return {0, r}; }

using AnswerAt = std::function<Answer(int)>;

// Builds the expected answer for a 1/n chance. With n 8 and draws 0 to 8, up is due at 0 and 8
// only; a rule drawing modulo 4 would also answer at 4, and one drawing modulo 16 would miss 8.
// Charges that are let go swap the roles: up is kNothing and down is the word that keeps the
// button held. The lambda copies its values, since it outlives this call.
AnswerAt OneIn(int n, Answer up, Answer down = kNothing) {
    return [=](int v) { return v % n == 0 ? up : down; };
}
// Rows using this ask draws 0 to 7, so up is due at 1, 3, 5 and 7.
AnswerAt Odd(Answer up) {
    return [=](int v) { return v % 2 == 1 ? up : kNothing; };
}
AnswerAt Even(Answer up) {
    return [=](int v) { return v % 2 == 0 ? up : kNothing; };
}

// One chance of one fighter. set brings the records to where only the draw decides, before and
// after list the other draws in the order the hook takes them, and answer gives the expected
// result for each value of the draw asked.
struct ChanceRule {
    const char* name;
    int roster;
    HookCall hook;
    std::function<void(Seats&, BattleCPU&)> set;
    std::vector<DrawWanted> before, after;  // the rule's draws around the one asked
    int last;                               // the draw asked takes 0 .. last
    AnswerAt answer;
};

// For rules whose other tests already hold with the seats as they are first made.
void Nothing(Seats&, BattleCPU&) {}
void Charging(Seats& s, BattleCPU&) { s.own().action = 15; }
// Like Charging, but with the target moved to x 300, the point Ahead measures from, so it is
// neither ahead nor behind.
void ChargingLevel(Seats& s, BattleCPU&) {
    s.own().action = 15;
    s.aim().x = 300;
}
void Staggering(Seats& s, BattleCPU&) { s.aim().action = 29; }
// Sets the target's distance from x 300: positive d is ahead and negative is behind, so -1 is the
// nearest place behind.
void Ahead(Seats& s, float d) { s.aim().x = 300 + d; }

// B+forward and B+back facing right.
constexpr std::uint16_t kBForward = 0x28, kBBack = 0x24;

// Empty lists mean that the rule makes no other draw that matters. Where a rule draws twice, a
// pair of rows often asks each draw in turn while Remainder holds the other at a passing value, or
// NotRemainder keeps an earlier chance from coming up. The two default DrawWanted in pemdo's first
// row keep the places of the r(110) draws that the next two rows ask about; those expect the
// request at 0 to 50 and again at 110, which leaves remainder 0.
const ChanceRule kRules[] = {
    // Landing (slot 13).
    {"bofla's landing A, odd", 0, rostertest::Hook3, Nothing, {}, {}, 7, Odd(Word(0x10))},
    {"tolven's landing A, 1/8", 1, rostertest::Hook3, Nothing, {}, {}, 8, OneIn(8, Word(0x10))},
    {"ulbrosk's landing B, odd", 5, rostertest::Hook3, Nothing, {}, {}, 7, Odd(Word(0x20))},
    {"quistel's landing B, odd", 6, rostertest::Hook3, Nothing, {}, {}, 7, Odd(Word(0x20))},
    {"pim's landing B, odd", 13, rostertest::Hook3, Nothing, {}, {}, 7, Odd(Word(0x20))},
    {"gavi's landing B, odd", 22, rostertest::Hook3, Nothing, {}, {}, 7, Odd(Word(0x20))},
    // In the air (slot 12).
    {"tolven's air B, 1/8", 1, rostertest::Hook2, Nothing, {}, {}, 8, OneIn(8, Word(0x20))},
    {"gorbal's air B, 1/8", 24, rostertest::Hook2, Nothing, {}, {}, 8, OneIn(8, Word(0x20))},
    {"lufti's air B, 1/12", 27, rostertest::Hook2, Nothing, {}, {}, 12, OneIn(12, Word(0x20))},
    {"mobrin's air B, 1/4", 7, rostertest::Hook2, Nothing, {}, {}, 4, OneIn(4, Word(0x20))},
    {"wonpaler's air B, 1/4", 20, rostertest::Hook2, Nothing, {}, {}, 4, OneIn(4, Word(0x20))},
    {"varolk's stomp, 1/4", 4, rostertest::Hook2, Nothing, {}, {}, 4, OneIn(4, Word(0x20))},
    {"zanibe's air attack, 1/4", 10, rostertest::Hook2, Nothing, {}, {Remainder(4, 0)}, 4,
     OneIn(4, Word(0x20))},
    {"zanibe's air B among them, 1/4, else A", 10, rostertest::Hook2, Nothing, {Remainder(4, 0)}, {}, 4,
     OneIn(4, Word(0x20), Word(0x10))},
    // On the ground and in the attacks (slot 11).
    {"kesabo's thrust, 1/4", 29, rostertest::Hook1, Nothing, {}, {}, 4, OneIn(4, Word(0x20))},
    {"varolk's dash strike, 1/4", 4, rostertest::Hook1, [](Seats& s, BattleCPU&) { s.own().action = 3; }, {}, {},
     4, OneIn(4, Word(0x20))},
    {"krafi's counter stance, 1/32", 12, rostertest::Hook1, Nothing, {}, {}, 32, OneIn(32, Word(0x10))},
    {"bimeso's B+forward, 1/4", 15, rostertest::Hook1, Nothing, {}, {}, 4, OneIn(4, Word(kBForward))},
    {"uvo on a staggering target, even", 28, rostertest::Hook1, Staggering, {}, {}, 7, Even(Word(kBForward))},
    {"wonpaler on a staggering target, 1/4", 20, rostertest::Hook1, Staggering, {}, {}, 4,
     OneIn(4, Word(kBForward))},
    {"tolven's B, 1/8", 1, rostertest::Hook1, Nothing, {}, {}, 8, OneIn(8, Word(0x20))},
    {"tolven's charge let go, 1/240", 1, rostertest::Hook1, ChargingLevel, {}, {}, 240,
     OneIn(240, kNothing, Word(0x20))},
    {"gorbal's B, 1/8", 24, rostertest::Hook1, Nothing, {}, {}, 8, OneIn(8, Word(0x20))},
    {"gorbal's charge let go, 1/240", 24, rostertest::Hook1, ChargingLevel, {}, {}, 240,
     OneIn(240, kNothing, Word(0x20))},
    {"lufti's B, 1/12", 27, rostertest::Hook1, Nothing, {}, {}, 12, OneIn(12, Word(0x20))},
    {"lufti's charge let go, 1/60", 27, rostertest::Hook1, ChargingLevel, {}, {}, 60,
     OneIn(60, kNothing, Word(0x20))},
    {"triml's B+forward, 1/4", 3, rostertest::Hook1, Nothing, {}, {}, 4, OneIn(4, Word(kBForward))},
    {"triml's charge at a target close ahead goes on, 1/3", 3, rostertest::Hook1, Charging, {},
     {NotRemainder(240, 0)}, 3, OneIn(3, Word(0x20))},
    {"triml's charge let go, 1/240", 3, rostertest::Hook1, ChargingLevel, {}, {}, 240,
     OneIn(240, kNothing, Word(0x20))},
    {"falmir's B, 1/4", 17, rostertest::Hook1, Nothing, {}, {}, 4, OneIn(4, Word(0x20))},
    {"falmir's full charge let go at a target far ahead, 1/160", 17, rostertest::Hook1,
     [](Seats& s, BattleCPU&) {
         s.own().action = 15;
         // The full charge is asked at 26 frames and the early one at 25, so the two rows hold the
         // boundary between them from both sides.
         s.own().actionFrames = 26;
         Ahead(s, 300);
     }, {}, {}, 160, OneIn(160, kNothing, Word(0x20))},
    {"falmir's early charge let go at a target behind, 1/160", 17, rostertest::Hook1,
     [](Seats& s, BattleCPU&) {
         s.own().action = 15;
         s.own().actionFrames = 25;
         // One unit behind is enough to change the held word from plain B to B+back.
         Ahead(s, -1);
     }, {}, {}, 160, OneIn(160, kNothing, Word(kBBack))},
    {"falmir's early charge let go at a target ahead, 1/160", 17, rostertest::Hook1,
     [](Seats& s, BattleCPU&) {
         s.own().action = 15;
         // actionFrames is left as the seats set it, which must still count as an early charge.
         Ahead(s, 90);
     }, {}, {}, 160, OneIn(160, kNothing, Word(0x20))},
    {"mobrin's chase of her struck target, 1/12", 7, rostertest::Hook1,
     [](Seats& s, BattleCPU&) {
         Ahead(s, 100);
         // The target's last attacker is 0, the fighter's own index, and the mark below is at 1,
         // the target's index; together they make it her struck target.
         s.aim().lastAttacker = 0;
         s.own().struckByObject[1] = 1;
     }, {}, {Remainder(4, 0)}, 12, OneIn(12, Word(kBForward))},
    {"mobrin's chase or cut then goes ahead, 1/4", 7, rostertest::Hook1,
     [](Seats& s, BattleCPU&) {
         // The same position as the row above, with the roles of the draws exchanged: the 1/12
         // chance is fixed to come up and the 1/4 draw is asked.
         Ahead(s, 100);
         s.aim().lastAttacker = 0;
         s.own().struckByObject[1] = 1;
     }, {Remainder(12, 0)}, {}, 4, OneIn(4, Word(kBForward))},
    {"mobrin's cut, 1/4", 7, rostertest::Hook1, Nothing, {}, {}, 4, OneIn(4, Word(0x20))},
    {"pelutu's rush, even", 25, rostertest::Hook1,
     [](Seats&, BattleCPU& cpu) { static_cast<BattleCPUPelutu&>(cpu).chargeCounter = 180; }, {}, {}, 7,
     Even(Request(56))},
    // The specials asked for (slots 15 and 16).
    {"pemdo's fetch, 1/6", 2, rostertest::Hook15, [](Seats& s, BattleCPU&) { Ahead(s, 400); },
     {DrawWanted{}, DrawWanted{}}, {}, 6, OneIn(6, Request(60))},
    {"pemdo's fetch needs dx at least 100 and the first r(110)", 2, rostertest::Hook15,
     [](Seats& s, BattleCPU&) { Ahead(s, -150); }, {}, {Remainder(110, 0), Remainder(6, 0)}, 110,
     [](int v) { return v % 110 <= 50 ? Request(60) : kNothing; }},
    {"pemdo's fetch needs dx at least 100 and the second r(110)", 2, rostertest::Hook15,
     [](Seats& s, BattleCPU&) { Ahead(s, 150); }, {Remainder(110, 0)}, {Remainder(6, 0)}, 110,
     [](int v) { return v % 110 <= 50 ? Request(60) : kNothing; }},
    {"belastu's scythe, 1/50", 21, rostertest::Hook15, [](Seats& s, BattleCPU&) { Ahead(s, 250); }, {}, {}, 50,
     OneIn(50, Request(60))},
    {"lufti's whirlwind, 1/40", 27, rostertest::Hook15, [](Seats& s, BattleCPU&) { s.own().collectCount = 32; },
     {}, {}, 40, OneIn(40, Request(60))},
    {"sovek's shot, odd", 16, rostertest::Hook15, [](Seats& s, BattleCPU&) { Ahead(s, 100); }, {}, {}, 7,
     Odd(Request(60))},
    {"hempo's ice field, odd", 23, rostertest::Hook15, [](Seats& s, BattleCPU&) { Ahead(s, 100); }, {}, {}, 7,
     Odd(Request(60))},
    {"lorvanthe's stance, 1/60", 8, rostertest::Hook15, Nothing, {}, {}, 60, OneIn(60, Request(60))},
    {"hovastri's hop empty-handed, 1/70", 19, rostertest::Hook15, [](Seats& s, BattleCPU&) { Ahead(s, 150); }, {},
     {}, 70, OneIn(70, Request(60))},
    {"hovastri's hop with the held object's smoke running out, 1/24", 19, rostertest::Hook15,
     [](Seats& s, BattleCPU&) {
         Ahead(s, 250);
         // The held object goes to player 0, the fighter's own seat, which sets this rule apart
         // from the empty-handed hop.
         s.players[0].carried = std::make_unique<FieldObject>();
     }, {}, {}, 24, OneIn(24, Request(60))},
    {"ximora's wave at once, 1/160", 26, rostertest::Hook16, Nothing, {}, {}, 160, OneIn(160, Request(59))},
    {"ximora's wave at a target far back ahead, 1/6", 26, rostertest::Hook16,
     [](Seats& s, BattleCPU&) {
         Ahead(s, 90);
         // Puts the target at depth 160. The NotRemainder draw then makes the 1/160 chance of the
         // row above fail, because otherwise the wave would be asked for before this 1/6 chance is
         // reached.
         s.aim().z = 200 - 40;
     }, {NotRemainder(160, 0)}, {}, 6, OneIn(6, Request(59))},
    // Held objects and the specials' steering (slots 6, 17 and 18).
    {"dosmel's held object, 1/24", 11, rostertest::HeldItemHook,
     [](Seats& s, BattleCPU&) { s.players[0].carried = std::make_unique<FieldObject>(); }, {}, {}, 24,
     OneIn(24, Word(0x10))},
    {"omdu wanders in depth, r(3)", 18, rostertest::Hook17, Nothing, {}, {Remainder(3, 0)}, 6,
     [](int v) { return Word(v % 3 == 1 ? 0x11 : v % 3 == 2 ? 0x12 : 0x10); }},
    {"omdu wanders across, r(3)", 18, rostertest::Hook17, Nothing, {Remainder(3, 0)}, {}, 6,
     [](int v) { return Word(v % 3 == 1 ? 0x14 : v % 3 == 2 ? 0x18 : 0x10); }},
    {"lorvanthe's stance ended with B, 1/80", 8, rostertest::Hook18, Nothing, {}, {NotRemainder(40, 0)}, 80,
     OneIn(80, Word(0x20))},
    {"lorvanthe's stance ended with A, 1/40", 8, rostertest::Hook18, Nothing, {NotRemainder(80, 0)}, {}, 40,
     OneIn(40, Word(0x10))},
};

TEST(CpuChances, EachChanceComesUpAtTheDrawsItsRuleWrites) {
    for (const ChanceRule& rule : kRules) {
        SCOPED_TRACE(rule.name);
        // made owns the computer player for the whole rule, and cpu only borrows it. The CharaOpen
        // is a temporary that is gone after this line.
        const std::unique_ptr<CPUController> made = CharaOpen().CreateCPU(rule.roster, true);
        auto* cpu = dynamic_cast<BattleCPU*>(made.get());
        // Ends the whole test, so the rules after this one are not asked.
        ASSERT_NE(cpu, nullptr);
        // Collects every wrong draw of the rule, so that one failure shows the full pattern; wrong
        // answers at regular steps hint at the modulus really drawn.
        std::string wrong;
        // last is included: for a 1/n chance it is n itself, the value that exposes a rule drawing
        // a multiple of n.
        for (int v = 0; v <= rule.last; ++v) {
            // The seats are new for each draw but the computer player is kept, so set has to write
            // any field of it that the rule depends on every time, as pelutu's row does with
            // chargeCounter.
            Seats s;
            rule.set(s, *cpu);
            cpu->target = 1;
            // The order matters: the generator gives its numbers in sequence, so the asked value
            // has to stand exactly where the rule draws it, between the fixed ones.
            std::vector<DrawWanted> draws = rule.before;
            draws.push_back(rostertest::Exactly(v));
            draws.insert(draws.end(), rule.after.begin(), rule.after.end());
            // The seed is chosen so that the generator's next draws meet the list. Nothing may
            // draw between this line and the hook, or every value would shift by a place.
            hm::srand(rostertest::SeedGiving(draws));
            Answer got;
            // The request goes in as -1 and stays so unless the hook writes it, while the word is
            // the return value.
            got.word = rule.hook(*cpu, &got.request, s.me(), s.players);
            const Answer want = rule.answer(v);
            if (!(got == want))
                wrong += ' ' + std::to_string(v) + " (word " + std::to_string(got.word) + ", request " +
                         std::to_string(got.request) + ')';
        }
        // Checked once per rule, after all its draws, and not fatal, so the remaining rules still
        // run.
        EXPECT_TRUE(wrong.empty()) << "answered otherwise at the draws" << wrong;
    }
}

}  // namespace
