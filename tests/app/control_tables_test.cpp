// The command tables, the enable phases and the icon list name controls of the main dialog's
// template by id. Each id must be a control of the template, of the kind its table drives;
// a shaded button without a row would do nothing when pressed.

#include "brenlo_templates.h"
#include "command_tables.h"
#include "control_ids.h"
#include "enable_phases.h"
#include "infrared_frames.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using K = ControlKind;

std::map<int, ControlKind> TemplateKinds()
{
    std::map<int, ControlKind> kinds;
    for (const ControlTemplate& row : MainDialogTemplate().controls)
        if (row.id != 0)
            kinds.emplace(row.id, row.kind);
    return kinds;
}

TEST(ControlTables, TemplateIdsAreUnique)
{
    std::multiset<int> ids;
    for (const ControlTemplate& row : MainDialogTemplate().controls)
        if (row.id != 0)
            ids.insert(row.id);
    for (int id : ids)
        EXPECT_EQ(ids.count(id), 1u) << id;
}

TEST(ControlTables, EveryIdATableNamesIsATemplateControlOfTheKindThatTableDrives)
{
    struct Use {
        std::string table;
        int id;
        std::set<ControlKind> kinds;
    };
    std::vector<Use> uses;
    for (const PressReleaseCommand& row : PressReleaseCommands())
        uses.push_back({"press/release", row.id, {K::ShadeButton}});
    for (const ClickPairCommand& row : ClickPairCommands())
        uses.push_back({"click pair", row.id, {K::ShadeButton, K::PushButton}});
    for (const SingleCommand& row : SingleCommands())
        uses.push_back({"single command", row.id, {K::PushButton}});
    for (const InfraredCommand& row : InfraredCommands())
        uses.push_back({"infrared", row.id, {K::PushButton}});
    for (const ShadeButtonIcon& row : ShadeButtonIcons())
        uses.push_back({"shaded button icons", row.id, {K::ShadeButton}});
    // Anything that has a widget to enable.
    const std::set<ControlKind> enableable{K::DefaultButton, K::PushButton, K::ShadeButton,
                                           K::Edit, K::ComboBox};
    for (ConnectionStep step : {ConnectionStep::Connected, ConnectionStep::CameraControl,
                                ConnectionStep::Disconnected})
        for (const EnableChange& change : EnableChangesOf(step))
            uses.push_back({"enable phase " + std::to_string(static_cast<int>(step)), change.id, enableable});

    const std::map<int, ControlKind> kinds = TemplateKinds();
    for (const Use& use : uses) {
        const auto it = kinds.find(use.id);
        ASSERT_NE(it, kinds.end()) << use.table << ": no control " << use.id << " in the template";
        EXPECT_TRUE(use.kinds.count(it->second))
            << use.table << ": control " << use.id << " is of kind " << static_cast<int>(it->second);
    }
}

TEST(ControlTables, EveryShadedButtonHasAPressReleaseOrAClickRowAndAnIcon)
{
    std::set<int> served, withIcon;
    for (const PressReleaseCommand& row : PressReleaseCommands())
        served.insert(row.id);
    for (const ClickPairCommand& row : ClickPairCommands())
        served.insert(row.id);
    for (const ShadeButtonIcon& row : ShadeButtonIcons())
        EXPECT_TRUE(withIcon.insert(row.id).second) << "second icon for " << row.id;

    int shaded = 0;
    for (const auto& [id, kind] : TemplateKinds()) {
        if (kind != K::ShadeButton)
            continue;
        ++shaded;
        EXPECT_TRUE(withIcon.count(id)) << "shaded button " << id << " has no icon";
        // The pad's centre is the one shaded button the template gives no operation.
        if (id == Ctl::PadCentre)
            EXPECT_FALSE(served.count(id));
        else
            EXPECT_TRUE(served.count(id)) << "shaded button " << id << " sends nothing";
    }
    EXPECT_EQ(shaded, 11);
}

}  // namespace
