// The operations table as the dialog and brenlo-send rely on it: each control's event has one
// row, a shaded button's press has its release, and every row finds its frames in its table.

#include "operations.h"

#include "control_ids.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

using operations::Event;
using operations::Operation;
using operations::Source;

constexpr ProtocolSelection kSelections[] = {
    {}, {true, false, false}, {false, true, false}, {false, false, true}};

TEST(Operations, EachControlEventAndEachNameHasOneRow)
{
    std::set<std::pair<int, Event>> events;
    std::set<std::string> names;
    for (const Operation& op : operations::Operations()) {
        EXPECT_TRUE(events.insert({op.id, op.event}).second) << "control " << op.id;
        if (op.name) {
            EXPECT_TRUE(names.insert(op.name).second) << op.name;
        }
    }
    for (const std::string& name : names)
        EXPECT_EQ(operations::FindOperation(name)->name, name);
    EXPECT_EQ(operations::FindOperation("no-such-step"), nullptr);
}

TEST(Operations, APressHasItsReleaseOnTheSameControl)
{
    for (const Operation& op : operations::Operations()) {
        if (op.event != Event::Press)
            continue;
        const Operation* release = operations::FindOperation(op.id, Event::Release);
        ASSERT_NE(release, nullptr) << "control " << op.id;
        EXPECT_EQ(release->source, Source::ReleaseText);
    }
}

// A row whose control has no row in its table would send nothing, or fail, at the click.
TEST(Operations, EveryRowSendsInItsProtocols)
{
    for (const Operation& op : operations::Operations()) {
        for (const ProtocolSelection& sel : kSelections) {
            const auto frames = operations::FramesOf(op, sel);
            const std::size_t expected = op.source == Source::ClickPair ? 2 : 1;
            if (op.source == Source::CameraAddress)
                EXPECT_EQ(frames.size(), sel.visca ? 1u : 0u);
            else if (operations::FollowsProtocol(op.source) && !sel.IsSet())
                EXPECT_TRUE(frames.empty()) << "control " << op.id;
            else if (operations::FollowsProtocol(op.source))
                EXPECT_LE(frames.size(), 1u) << "control " << op.id;
            else
                EXPECT_EQ(frames.size(), expected) << "control " << op.id;
        }
    }
}

TEST(Operations, StepsSendTheRowsOfTheirControls)
{
    const ProtocolSelection visca{true, false, false};
    const ProtocolSelection pelcoD{false, true, false};
    struct Case {
        const char* name;
        ProtocolSelection sel;
        std::vector<HexCommandText> frames;
    };
    const Case cases[] = {
        {"left", visca, {"81 01 06 01 18 17 01 03 FF"}},
        {"stop", visca, {"81 01 06 01 18 17 03 03 FF"}},
        {"focus-plus", pelcoD, {"81 01 04 08 03 FF", "81 01 04 08 00 FF"}},
        {"camera-address", visca, {"88 30 01 FF"}},
        {"camera-address", pelcoD, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(operations::FramesOf(*operations::FindOperation(c.name), c.sel), c.frames) << c.name;
}

} // namespace
