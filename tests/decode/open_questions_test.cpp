// Which open question an answer settles. Each case is a line's transcript: what the controller
// asked and when, and what the camera or the infrared module answered to which of those
// questions (the far end's own record of what it answered), and the settlement expected from it.

#include "decoder_support.h"
#include "open_questions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using decode::OpenQuestions;
using decode_test::DecodeAll;

constexpr int kNothing = -1;

struct Event {
    enum Op { Ask, Answer, Expire } op;
    double ms;         // when it was asked or arrived, or the time expiry is looked at
    const char* hex;   // the frame (unused for Expire)
    // Answer: the question (its place among the Asks, from 0) the far end answered, or
    // kNothing; Expire: how many questions expire then.
    int settles = kNothing;
    bool final = true;
    bool late = false;
    std::optional<std::uint32_t> sequence = std::nullopt;
};

struct Transcript {
    const char* name;
    std::vector<Event> events;
    bool numbered = false;
};

std::ostream& operator<<(std::ostream& os, const Transcript& t) { return os << t.name; }

decode::LineFrame FrameAt(const char* hex, double ms)
{
    const auto records = DecodeAll(Hex(hex));
    EXPECT_EQ(records.size(), 1u) << hex;
    decode::LineFrame f = records.at(0);
    f.timeNs = static_cast<std::int64_t>(ms * 1e6);
    return f;
}

class OpenQuestionsTranscript : public testing::TestWithParam<Transcript> {};

TEST_P(OpenQuestionsTranscript, EachAnswerSettlesTheQuestionItAnswered)
{
    OpenQuestions::Options options;
    options.numbered = GetParam().numbered;
    OpenQuestions open(options);
    std::vector<OpenQuestions::Id> asked;
    int step = 0;
    for (const Event& e : GetParam().events) {
        SCOPED_TRACE("event " + std::to_string(step++) + " at " + std::to_string(e.ms) + " ms: " + (e.hex ? e.hex : ""));
        switch (e.op) {
        case Event::Ask: {
            const auto id = open.Ask(FrameAt(e.hex, e.ms), e.sequence);
            ASSERT_TRUE(id.has_value());
            asked.push_back(*id);
            break;
        }
        case Event::Answer: {
            const OpenQuestions::Settlement s = open.Answer(FrameAt(e.hex, e.ms), e.sequence);
            if (e.settles == kNothing) {
                EXPECT_FALSE(s.question.has_value()) << "settled question " << *s.question;
                break;
            }
            ASSERT_TRUE(s.question.has_value()) << "settled nothing: " << s.reply.meaning;
            EXPECT_EQ(*s.question, asked.at(static_cast<std::size_t>(e.settles)));
            EXPECT_EQ(s.final, e.final);
            EXPECT_EQ(s.late, e.late);
            break;
        }
        case Event::Expire:
            EXPECT_EQ(open.ExpireDue(static_cast<std::int64_t>(e.ms * 1e6)).size(), static_cast<std::size_t>(e.settles));
            break;
        }
    }
}

constexpr const char* kStop = "81 01 06 01 18 17 03 03 FF";
constexpr const char* kLeft = "81 01 06 01 18 17 01 03 FF";
constexpr const char* kZoomInquiry = "81 09 04 47 FF";
constexpr const char* kHome = "81 01 06 04 FF";
constexpr const char* kRecall = "81 01 04 3F 02 01 FF";

const Transcript kTranscripts[] = {
    {"PadReleaseTriple",
     {{Event::Ask, 0, kStop}, {Event::Ask, 0.5, kLeft}, {Event::Answer, 20, "90 41 FF", 0, false},
      {Event::Answer, 20.5, "90 42 FF", 1, false}, {Event::Answer, 40, "90 51 FF", 0}, {Event::Answer, 40.5, "90 52 FF", 1},
      {Event::Ask, 100.5, kStop}, {Event::Answer, 120.5, "90 41 FF", 2, false}, {Event::Answer, 140.5, "90 51 FF", 2}}},
    {"CompletionsInTheOtherOrder",
     {{Event::Ask, 0, kStop}, {Event::Ask, 0.5, kLeft}, {Event::Answer, 20, "90 41 FF", 0, false},
      {Event::Answer, 20.5, "90 42 FF", 1, false}, {Event::Answer, 40, "90 52 FF", 1}, {Event::Answer, 40.5, "90 51 FF", 0}}},
    {"CommandAndInquiryInOneSend",
     {{Event::Ask, 0, kHome}, {Event::Ask, 0, kZoomInquiry}, {Event::Answer, 20, "90 41 FF", 0, false},
      {Event::Answer, 21, "90 50 01 02 03 04 FF", 1}, {Event::Answer, 40, "90 51 FF", 0}}},
    {"InquiryAnsweredBeforeTheCommandsAck",
     {{Event::Ask, 0, kHome}, {Event::Ask, 0, kZoomInquiry}, {Event::Answer, 20, "90 50 01 02 03 04 FF", 1},
      {Event::Answer, 21, "90 41 FF", 0, false}, {Event::Answer, 40, "90 51 FF", 0}}},
    {"SlowCameraAnswersLateForItsOwnQuestion",
     {{Event::Ask, 0, kHome}, {Event::Expire, 1000, nullptr, 1}, {Event::Ask, 1200, kRecall},
      {Event::Answer, 1500, "90 61 41 FF", 0, true, true}, {Event::Expire, 2200, nullptr, 1},
      {Event::Answer, 2700, "90 41 FF", 1, false, true}, {Event::Answer, 4200, "90 51 FF", 1, true, true}}},
    {"ACompletionComesLongAfterItsAck",
     {{Event::Ask, 0, kRecall}, {Event::Answer, 20, "90 41 FF", 0, false}, {Event::Expire, 1000, nullptr, 1},
      {Event::Answer, 8000, "90 51 FF", 0, true, true}}},
    {"CameraAnswersOnlyTheFirstOfTwo",
     {{Event::Ask, 0, kLeft}, {Event::Ask, 1, kStop}, {Event::Answer, 20, "90 41 FF", 0, false},
      {Event::Answer, 40, "90 51 FF", 0}, {Event::Expire, 1001, nullptr, 1},
      // Past the late window of the unanswered stop, a new question takes its own answers.
      {Event::Ask, 6000, kHome}, {Event::Answer, 6020, "90 41 FF", 2, false}, {Event::Answer, 6040, "90 51 FF", 2}}},
    {"CameraAnswersOnlyTheInquiry",
     {{Event::Ask, 0, kHome}, {Event::Ask, 0, kZoomInquiry}, {Event::Answer, 20, "90 50 01 02 03 04 FF", 1},
      {Event::Expire, 1000, nullptr, 1}}},
    {"BareCompletionsNeverAnswerAnInquiry",
     {{Event::Ask, 0, kZoomInquiry}, {Event::Answer, 10, "90 51 FF", kNothing}, {Event::Answer, 11, "90 59 FF", kNothing},
      {Event::Answer, 12, "90 50 FF", kNothing}, {Event::Answer, 20, "90 50 00 00 00 00 FF", 0}}},
    {"AnInquiryAnswerNeverAnswersACommand",
     {{Event::Ask, 0, kHome}, {Event::Answer, 10, "90 50 01 02 03 04 FF", kNothing}, {Event::Answer, 20, "90 41 FF", 0, false}}},
    {"SecondAckAndSecondCompletionAnswerNothing",
     {{Event::Ask, 0, kHome}, {Event::Answer, 20, "90 41 FF", 0, false}, {Event::Answer, 21, "90 41 FF", kNothing},
      {Event::Answer, 40, "90 51 FF", 0}, {Event::Answer, 41, "90 51 FF", kNothing}}},
    {"ErrorFromAnotherSocketThanTheAcks",
     {{Event::Ask, 0, kHome}, {Event::Answer, 20, "90 41 FF", 0, false}, {Event::Answer, 30, "90 62 41 FF", kNothing},
      {Event::Answer, 40, "90 51 FF", 0}}},
    {"ErrorInsteadOfAnAck",
     {{Event::Ask, 0, kHome}, {Event::Ask, 1, kRecall}, {Event::Answer, 20, "90 60 03 FF", 0},
      {Event::Answer, 21, "90 41 FF", 1, false}, {Event::Answer, 40, "90 51 FF", 1}}},
    {"InquiryRefused",
     {{Event::Ask, 0, kZoomInquiry}, {Event::Answer, 20, "90 60 02 FF", 0}}},
    {"AnswerFromAnotherCamera",
     {{Event::Ask, 0, kHome}, {Event::Answer, 20, "A0 41 FF", kNothing}, {Event::Answer, 21, "90 41 FF", 0, false}}},
    {"CompletionWithoutAckOnAStreamLine",
     {{Event::Ask, 0, kHome}, {Event::Answer, 20, "90 51 FF", kNothing}}},
    {"InterfaceClearToOneCameraCompletesWithoutAck",
     {{Event::Ask, 0, "81 01 00 01 FF"}, {Event::Answer, 20, "90 50 FF", 0}}},
    {"ASocketTakenAgainEndsTheOldCommand",
     {{Event::Ask, 0, kRecall}, {Event::Answer, 20, "90 41 FF", 0, false}, {Event::Expire, 1000, nullptr, 1},
      {Event::Ask, 1100, kHome}, {Event::Answer, 1120, "90 41 FF", 1, false}, {Event::Answer, 1140, "90 51 FF", 1}}},
    {"CancelEndsTheCommandInItsSocket",
     {{Event::Ask, 0, kRecall}, {Event::Answer, 20, "90 41 FF", 0, false}, {Event::Ask, 50, "81 21 FF"},
      {Event::Answer, 70, "90 61 04 FF", 0}, {Event::Ask, 100, "81 22 FF"}, {Event::Answer, 120, "90 62 05 FF", 2}}},
    {"AddressSetAndInterfaceClear",
     {{Event::Ask, 0, "88 30 01 FF"}, {Event::Ask, 1, "88 01 00 01 FF"}, {Event::Answer, 5, "90 41 FF", kNothing},
      {Event::Answer, 20, "88 30 02 FF", 0}, {Event::Answer, 30, "88 01 00 01 FF", 1}}},
    {"LateAnswerAfterTheLateWindowSettlesNothing",
     {{Event::Ask, 0, kHome}, {Event::Expire, 1000, nullptr, 1}, {Event::Answer, 5001, "90 41 FF", kNothing}}},
    {"ModbusAnswersTheRequestTheyFit",
     {{Event::Ask, 0, "01 06 00 01 00 01 19 CA"}, {Event::Ask, 1, "01 06 00 01 00 02 59 CB"},
      {Event::Answer, 20, "01 06 00 01 00 02 59 CB", 1}, {Event::Answer, 30, "01 06 00 01 00 01 19 CA", 0}}},
    {"ModbusMultipleWriteConfirmedWithAnotherQuantity",
     {{Event::Ask, 0, "11 10 00 01 00 02 04 00 0A 01 02 C6 F0"}, {Event::Answer, 20, "11 10 00 01 00 01 52 99", kNothing},
      {Event::Answer, 30, "11 10 00 01 00 02 12 98", 0}}},
    {"PelcoDAnswersTheOldestQueryOfItsKindToItsAddress",
     {{Event::Ask, 0, "FF 01 00 51 00 00 52"}, {Event::Ask, 1, "FF 02 00 51 00 00 53"}, {Event::Ask, 2, "FF 01 00 53 00 00 54"},
      {Event::Ask, 3, "FF 01 00 51 00 00 52"},
      {Event::Answer, 20, "FF 01 00 5B 00 10 6C", 2}, {Event::Answer, 21, "FF 02 00 59 30 39 C4", 1},
      {Event::Answer, 22, "FF 01 00 59 30 39 C3", 0}, {Event::Answer, 23, "FF 01 00 5D 12 34 A4", kNothing},
      {Event::Answer, 24, "FF 01 00 59 30 39 C3", 3}, {Event::Answer, 25, "FF 01 00 59 30 39 C3", kNothing}}},
    {"PelcoDAnswerWithAWrongSumSettlesNothing",
     {{Event::Ask, 0, "FF 01 00 55 00 00 56"}, {Event::Answer, 20, "FF 01 00 5D 12 34 A5", kNothing},
      {Event::Answer, 30, "FF 01 00 5D 12 34 A4", 0}}},
    {"NumberedCompletionOvertakesItsAck",
     {{Event::Ask, 0, kHome, kNothing, true, false, 7}, {Event::Ask, 1, kRecall, kNothing, true, false, 8},
      {Event::Answer, 20, "90 51 FF", 1, true, false, 8}, {Event::Answer, 21, "90 41 FF", 0, false, false, 7},
      {Event::Answer, 40, "90 52 FF", kNothing, true, false, 9}, {Event::Answer, 41, "90 51 FF", 0, true, false, 7}},
     true},
};

INSTANTIATE_TEST_SUITE_P(Lines, OpenQuestionsTranscript, testing::ValuesIn(kTranscripts),
                         [](const testing::TestParamInfo<Transcript>& info) { return std::string(info.param.name); });

TEST(OpenQuestions, TheNextDeadlineIsTheOldestOpenQuestionsOwn)
{
    OpenQuestions open;
    const auto first = open.Ask(FrameAt(kStop, 0));
    open.Ask(FrameAt(kLeft, 100));
    ASSERT_TRUE(first);
    EXPECT_EQ(open.NextDeadlineNs(), 1'000'000'000);
    open.Answer(FrameAt("90 41 FF", 20));
    EXPECT_EQ(open.NextDeadlineNs(), 1'000'000'000) << "an ACK is no final answer";
    open.Answer(FrameAt("90 51 FF", 40));
    EXPECT_EQ(open.NextDeadlineNs(), 1'100'000'000);
    EXPECT_EQ(open.Find(*first), nullptr);
    EXPECT_TRUE(open.ExpireDue(1'099'000'000).empty());
    EXPECT_EQ(open.ExpireDue(1'100'000'000).size(), 1u);
    EXPECT_EQ(open.NextDeadlineNs(), std::nullopt);
}

TEST(OpenQuestions, FramesThatAskNothingOpenNothing)
{
    OpenQuestions open;
    for (const char* text : {"FF 01 00 04 20 00 25", "90 41 FF", "00 06 00 01 00 02 58 1A", "FF 01 00 59 30 39 C3"})
        EXPECT_FALSE(open.Ask(FrameAt(text, 0)).has_value()) << text;
    EXPECT_TRUE(open.Open().empty());
}

TEST(OpenQuestions, KeepsABoundedNumberOpen)
{
    OpenQuestions open;
    for (std::size_t i = 0; i < OpenQuestions::kMaxOpen + 10; ++i)
        open.Ask(FrameAt(kZoomInquiry, static_cast<double>(i)));
    EXPECT_EQ(open.Open().size(), OpenQuestions::kMaxOpen);
}

} // namespace
