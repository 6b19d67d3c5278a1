#include <QTest>

#include <gtest/gtest.h>

#include "app/ui/editors/action_value.hpp"
#include "view_host.hpp"

namespace vostrel::testing {
namespace {

const std::string app = "org.example.Editor";

Action twoChords() {
    return Action::keys({Chord{40, Chord::command, "⌘K"}, Chord{37, Chord::control, "⌃L"}});
}

class MappingView : public ::testing::Test {
protected:
    void SetUp() override {
        Controller& c = rig.running();
        Config config = c.config();
        config.profiles.emplace(app, Profile{"Editor", {}});
        config.profiles.at("*").rules.emplace("3/Long press", twoChords());
        c.setConfig(config);
    }

    Controller& controller() { return *rig.controller; }

    QQuickItem* row(const char* trigger, const std::string& editing, int button = 3) {
        controller().setEditing(QString::fromStdString(editing));
        host = std::make_unique<ViewHost>(controller());
        QQuickItem* item =
            host->load(QStringLiteral("import Vostrel.Editors\nMapping { width: 420 }"),
                       {{QStringLiteral("button"), button},
                        {QStringLiteral("trigger"), QString::fromUtf8(trigger)}});
        EXPECT_TRUE(item) << host->errors.toStdString();
        return item;
    }

    bool globe() { return host->find(QStringLiteral("globe"))->isVisible(); }
    QString title() { return host->item->property("title").toString(); }
    QString tooltip() { return host->item->property("tooltip").toString(); }

    QObject* openPicker() {
        ViewHost::press(host->find(QStringLiteral("mappingButton")));
        EXPECT_TRUE(host->item->property("picking").toBool());
        return host->find(QStringLiteral("pickerLoader"));
    }

    const std::map<std::string, Action>& rules(const std::string& profile) {
        return controller().config().profiles.at(profile).rules;
    }

    ControllerRig rig;
    std::unique_ptr<ViewHost> host;
};

TEST_F(MappingView, GlobalProfileNeverShowsTheGlobe) {
    for (const char* trigger : {"Single click", "Double click", "Long press", "Click and hold"}) {
        ASSERT_TRUE(row(trigger, "*"));
        EXPECT_FALSE(globe()) << trigger;
        EXPECT_FALSE(tooltip().startsWith(QStringLiteral("Global · "))) << trigger;
    }
}

TEST_F(MappingView, ApplicationInheritingAGlobalKeysActionShowsGlobeAndGlobalTooltip) {
    ASSERT_TRUE(row("Long press", app));
    EXPECT_TRUE(globe());
    EXPECT_EQ(title(), QStringLiteral("⌘K → ⌃L"));
    EXPECT_EQ(tooltip(), QStringLiteral("Global · ⌘K → ⌃L"));
    EXPECT_EQ(host->find(QStringLiteral("mappingTitle"))->property("text").toString(), title());
    EXPECT_EQ(host->find(QStringLiteral("triggerText"))->property("text").toString(),
              QStringLiteral("Long press"));
}

TEST_F(MappingView, OriginalUntilAnotherTriggerIsRemapped) {
    Config cleared = controller().config();
    cleared.profiles.at("*").rules.clear();
    controller().setConfig(cleared);
    ASSERT_TRUE(row("Single click", app));
    EXPECT_EQ(title(), QStringLiteral("Original"));
    EXPECT_EQ(tooltip(), QStringLiteral("Global · Unassigned"));
    EXPECT_TRUE(globe());

    Config config = controller().config();
    config.profiles.at(app).rules.emplace("3/Double click", Action::preset("Copy"));
    controller().setConfig(config);
    EXPECT_EQ(title(), QStringLiteral("None"));
}

TEST_F(MappingView, NativeRuleIsNotRemapped) {
    Config config = controller().config();
    config.profiles.at("*").rules.clear();
    config.profiles.at(app).rules.emplace("3/Double click", Action::native());
    controller().setConfig(config);
    ASSERT_TRUE(row("Single click", app));
    EXPECT_EQ(title(), QStringLiteral("Original"));
}

TEST_F(MappingView, ChoosingUseGlobalRemovesTheRuleAndFallsBack) {
    Config config = controller().config();
    config.profiles.at(app).rules.emplace("3/Long press", Action::disabled());
    controller().setConfig(config);
    ASSERT_TRUE(row("Long press", app));
    EXPECT_FALSE(globe());
    EXPECT_EQ(title(), QStringLiteral("Disabled"));

    openPicker();
    QQuickItem* useGlobal = host->find(QStringLiteral("useGlobal"));
    ASSERT_TRUE(useGlobal);
    EXPECT_TRUE(useGlobal->isVisible());
    ViewHost::press(useGlobal);

    EXPECT_EQ(rules(app).count("3/Long press"), 0u);
    EXPECT_FALSE(host->item->property("picking").toBool());
    EXPECT_TRUE(globe());
    EXPECT_EQ(title(), QStringLiteral("⌘K → ⌃L"));
}

TEST_F(MappingView, GlobalProfilePickerHasNoUseGlobal) {
    ASSERT_TRUE(row("Single click", "*"));
    openPicker();
    QQuickItem* useGlobal = host->find(QStringLiteral("useGlobal"));
    ASSERT_TRUE(useGlobal);
    EXPECT_FALSE(useGlobal->isVisible());
    ViewHost::press(host->find(QStringLiteral("disable")));
    EXPECT_EQ(rules("*").at("3/Single click"), Action::disabled());
    EXPECT_EQ(title(), QStringLiteral("Disabled"));
}

TEST_F(MappingView, SavingATwoChordSequenceUnchangedStoresItAgain) {
    ASSERT_TRUE(row("Long press", "*"));
    openPicker();
    EXPECT_EQ(host->find(QStringLiteral("sequence"))->property("text").toString(),
              QStringLiteral("⌘K → ⌃L"));
    ViewHost::press(host->find(QStringLiteral("saveKeys")));
    EXPECT_EQ(rules("*").at("3/Long press"), twoChords());
    EXPECT_FALSE(host->item->property("picking").toBool());
}

TEST_F(MappingView, PresetEntriesSaveTheirPreset) {
    ASSERT_TRUE(row("Double click", app));
    openPicker();
    ViewHost::press(host->find(QStringLiteral("direction:Next desktop")));
    EXPECT_EQ(rules(app).at("3/Double click"), Action::preset("Next desktop"));
    EXPECT_EQ(title(), QStringLiteral("Next Space"));
    EXPECT_FALSE(globe());

    openPicker();
    ViewHost::press(host->find(QStringLiteral("preset:Mute")));
    EXPECT_EQ(rules(app).at("3/Double click"), Action::preset("Mute"));

    openPicker();
    ViewHost::press(host->find(QStringLiteral("window:Show desktop")));
    EXPECT_EQ(rules(app).at("3/Double click"), Action::preset("Show desktop"));
    EXPECT_EQ(title(), QStringLiteral("Show Desktop"));
}

TEST_F(MappingView, SaveAfterTheProfileWasDeletedChangesNothing) {
    ASSERT_TRUE(row("Single click", app));
    openPicker();
    Config config = controller().config();
    config.profiles.erase(app);
    controller().setConfig(config);
    const Config before = controller().config();
    ViewHost::press(host->find(QStringLiteral("disable")));
    EXPECT_EQ(controller().config(), before);
}

}  // namespace
}  // namespace vostrel::testing
