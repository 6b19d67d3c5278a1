// Every text the program puts on screen speaks the Linux desktop's words: no macOS place,
// feature or modifier symbol, whatever page, step, state or editor is shown.

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>

#include <gmock/gmock.h>

#include <set>

#include "sample.hpp"
#include "view_driver.hpp"

namespace vostrel::testing {
namespace {

// What a text must not hold, as a pattern.
const QRegularExpression macWords(QStringLiteral(
    "[⌃⌥⇧⌘⇥⌫↩⌦]|\\bMac\\b|macOS|\\bDock\\b|Finder|menu bar|Privacy|Accessibility|"
    "Mission Control|\\bSpaces\\b|Previous Space|Next Space|Space change|System Settings|"
    "\\bCG \\d|Spotlight"));

// Every text property of the objects under `root` (object tree and item tree), shown or not.
void collect(QObject* root, std::set<QString>& texts) {
    if (!root) return;
    for (const char* property : {"text", "placeholderText", "title"}) {
        const QVariant value = root->property(property);
        if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
            texts.insert(value.toString());
    }
    // Accessible names and tooltips are attached objects, children of their item.
    if (QByteArray(root->metaObject()->className()).contains("Accessible")) {
        const QString name = root->property("name").toString();
        if (!name.isEmpty()) texts.insert(name);
    }
    for (QObject* child : root->children()) collect(child, texts);
    if (auto* item = qobject_cast<QQuickItem*>(root))
        for (QQuickItem* child : item->childItems())
            if (child->parent() != item) collect(child, texts);
}

// The first mapping row under an item.
QObject* firstRow(QQuickItem* root) {
    if (!root) return nullptr;
    if (root->metaObject()->indexOfProperty("picking") >= 0) return root;
    for (QQuickItem* child : root->childItems())
        if (QObject* found = firstRow(child)) return found;
    return nullptr;
}

class LinuxWords : public ViewTest {
protected:
    void look(QQuickWindow* window) {
        settle(window);
        collect(window, texts);
        collect(window->contentItem(), texts);
    }

    void expectLinuxWords() {
        ASSERT_GT(texts.size(), 50u) << "too few texts found to judge";
        for (const QString& text : texts)
            EXPECT_FALSE(macWords.match(text).hasMatch()) << text.toStdString();
    }

    std::set<QString> texts;
};

TEST_F(LinuxWords, EveryPageEditorAndStateSpeaksLinux) {
    start(screenshots::sampleConfig());
    program->unconfirmedSpaceSwitch();
    QQuickWindow* window = openSettings();
    for (const char* page :
         {"Mouse", "Button Mappings", "Gestures", "Application Profiles", "General", "About"}) {
        controller().window().setPage(QString::fromLatin1(page));
        look(window);
    }
    // Detection lines and the picker of a mapping row.
    controller().detection().setDetecting(true);
    program->deliver(EngineMessage::button(3, true));
    controller().window().setPage(QStringLiteral("Mouse"));
    controller().window().setSelected(3);
    look(window);
    controller().detection().setDetecting(false);
    QObject* row = firstRow(window->contentItem());
    ASSERT_NE(row, nullptr);
    row->setProperty("picking", true);
    look(window);
    row->setProperty("picking", false);
    // A confirmed Space switch, the tray panel, every access state.
    program->deliver(EngineMessage::spaceRequested(123));
    controller().detection().spaceChanged();
    controller().window().setPage(QStringLiteral("General"));
    look(window);
    look(openTray());
    for (const auto& [trusted, listening] : {std::pair{false, true}, std::pair{true, false}}) {
        program->status(trusted, listening);
        look(window);
        look(views->trayWindow());
    }
    // The walk reached the texts that used to speak macOS.
    for (const char* seen :
         {"Emergency pause · Hold Ctrl+Alt+Shift+Super and click. Primary click "
          "always works.",
          "Super+M", "Overview", "Down · Button 4 · X button 8", "Show in taskbar", "Workspaces",
          "Switch Workspaces", "The desktop reported a workspace change."})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(seen))) << seen;
    expectLinuxWords();
}

TEST_F(LinuxWords, EveryWalkthroughStepSpeaksLinux) {
    Config config;
    config.setup = false;
    start(config, false);
    program->status(false, true);
    QQuickWindow* window = openSettings();
    for (int step = 0; step < 4; ++step) {
        controller().window().setStep(step);
        if (step == 2) program->deliver(EngineMessage::button(3, true));
        look(window);
    }
    program->activate();
    controller().window().setStep(1);
    look(window);
    expectLinuxWords();
}

}  // namespace
}  // namespace vostrel::testing
