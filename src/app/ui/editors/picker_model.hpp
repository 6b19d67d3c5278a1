#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <optional>
#include <vector>

#include "app/ui/editors/picker_sections.hpp"

namespace vostrel {

// The action picker's state: the search, the sequence being built, the typed address, and the
// entries each section shows. Every completing choice is reported once through `chosen`.
class ActionPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Fixed for the picker's life: the action the row shows (undefined when none) and whether an
    // application profile is edited.
    Q_PROPERTY(QVariant current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(bool inherit READ inherit WRITE setInherit NOTIFY inheritChanged)

    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(bool recording READ recording WRITE setRecording NOTIFY keysChanged)

    Q_PROPERTY(int count READ count NOTIFY keysChanged)
    Q_PROPERTY(QString sequence READ sequence NOTIFY keysChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY keysChanged)
    Q_PROPERTY(bool canSet READ canSet NOTIFY urlChanged)

    // Sections, each empty (or false) when the search leaves nothing of it.
    // [{id, title, symbol, checked}]
    Q_PROPERTY(QVariantList windows READ windows NOTIFY sectionsChanged)
    // [{name, title, icon}]
    Q_PROPERTY(QVariantList directions READ directions NOTIFY sectionsChanged)
    Q_PROPERTY(QStringList browser READ browser NOTIFY sectionsChanged)
    Q_PROPERTY(bool fixed READ fixed NOTIFY sectionsChanged)
    Q_PROPERTY(QStringList openKinds READ openKinds NOTIFY sectionsChanged)
    Q_PROPERTY(bool address READ address NOTIFY sectionsChanged)
    // [{title, items: [{name, title}]}]
    Q_PROPERTY(QVariantList groups READ groups NOTIFY sectionsChanged)
    // The preset names of the entries the keyboard walks, in their order on screen, and the
    // one Return chooses: at first the current action's, else none; after a search the first.
    Q_PROPERTY(QStringList entries READ entries NOTIFY sectionsChanged)
    Q_PROPERTY(QString highlighted READ highlighted NOTIFY highlightedChanged)
    // Nothing matches the search: the picker says so instead of showing a blank panel.
    Q_PROPERTY(bool empty READ empty NOTIFY sectionsChanged)
    // The button the edited row belongs to, -1 when none: it may not click itself.
    Q_PROPERTY(int button READ button WRITE setButton NOTIFY buttonChanged)
    // "Click a button" and "Scroll": shown for an empty search or one that names them.
    Q_PROPERTY(bool mouse READ mouse NOTIFY sectionsChanged)
    // The button names by system number, and the one chosen (index = number).
    Q_PROPERTY(QStringList clickButtons READ clickButtons CONSTANT)
    Q_PROPERTY(int clickButton READ clickButton WRITE setClickButton NOTIFY clickChanged)
    // Why the chosen button cannot be clicked, empty when it can.
    Q_PROPERTY(QString clickRefusal READ clickRefusal NOTIFY clickChanged)
    // "Up", "Down", "Left", "Right", and the chosen direction's index and notches.
    Q_PROPERTY(QStringList scrollDirections READ scrollDirections CONSTANT)
    Q_PROPERTY(int scrollDirection READ scrollDirection WRITE setScrollDirection NOTIFY scrollChanged)
    Q_PROPERTY(int notches READ notches WRITE setNotches NOTIFY scrollChanged)
    Q_PROPERTY(int maxNotches READ maxNotches CONSTANT)
    // The titles of the window shortcuts, for "Add System Shortcut to Sequence".
    Q_PROPERTY(QStringList systemShortcuts READ systemShortcuts CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] QVariant current() const;
    void setCurrent(const QVariant& value);
    [[nodiscard]] bool inherit() const { return inherit_; }
    void setInherit(bool value);
    [[nodiscard]] QString search() const { return search_; }
    void setSearch(const QString& value);
    [[nodiscard]] QString url() const { return url_; }
    void setUrl(const QString& value);
    [[nodiscard]] bool recording() const { return recording_; }
    void setRecording(bool value);

    [[nodiscard]] int count() const { return static_cast<int>(keys_.size()); }
    [[nodiscard]] const std::vector<Chord>& keys() const { return keys_; }
    [[nodiscard]] QString sequence() const { return sequenceText(keys_); }
    [[nodiscard]] bool canAdd() const { return canAddChord(keys_.size()); }
    [[nodiscard]] bool canSet() const { return webAction(url_).has_value(); }

    [[nodiscard]] QVariantList windows() const;
    [[nodiscard]] QVariantList directions() const;
    [[nodiscard]] QStringList browser() const;
    [[nodiscard]] bool fixed() const { return sections_.fixed; }
    [[nodiscard]] QStringList openKinds() const;
    [[nodiscard]] bool address() const { return sections_.address; }
    [[nodiscard]] QVariantList groups() const;
    [[nodiscard]] QStringList systemShortcuts() const;
    [[nodiscard]] int button() const { return button_; }
    void setButton(int value);
    [[nodiscard]] bool mouse() const { return sections_.mouse; }
    [[nodiscard]] QStringList clickButtons() const { return clickButtonNames(); }
    [[nodiscard]] int clickButton() const { return static_cast<int>(clickButton_); }
    void setClickButton(int value);
    [[nodiscard]] QString clickRefusal() const {
        return vostrel::clickRefusal(button_, clickButton_);
    }
    [[nodiscard]] QStringList scrollDirections() const;
    [[nodiscard]] int scrollDirection() const { return static_cast<int>(direction_); }
    void setScrollDirection(int value);
    [[nodiscard]] int notches() const { return static_cast<int>(notches_); }
    void setNotches(int value);
    [[nodiscard]] int maxNotches() const;
    [[nodiscard]] QStringList entries() const;
    [[nodiscard]] QString highlighted() const;
    [[nodiscard]] bool empty() const;

    // The keyboard: move the highlight by `by` entries (kept within them), choose it.
    Q_INVOKABLE void moveHighlight(int by);
    Q_INVOKABLE void chooseHighlighted();

    // Completing choices.
    Q_INVOKABLE void choosePreset(const QString& name);
    Q_INVOKABLE void useGlobal();
    Q_INVOKABLE void chooseNative();
    Q_INVOKABLE void chooseDisabled();
    Q_INVOKABLE void saveKeys();
    Q_INVOKABLE void chooseAddress();
    // The click of the chosen button, unless it is the row's own; the chosen scroll.
    Q_INVOKABLE void chooseClick();
    Q_INVOKABLE void chooseScroll();
    // A file, folder or application's desktop entry picked in an open dialog.
    Q_INVOKABLE void chooseFile(const QUrl& file, bool folder);

    // The sequence builder.
    // The recorder's result: the chord, or undefined when it ended without one.
    Q_INVOKABLE void recorded(const QVariant& chord);
    Q_INVOKABLE void addSystemShortcut(int index);
    Q_INVOKABLE void clear();

signals:
    void currentChanged();
    void inheritChanged();
    void searchChanged();
    void urlChanged();
    void keysChanged();
    void sectionsChanged();
    void highlightedChanged();
    void buttonChanged();
    void clickChanged();
    void scrollChanged();
    // The choice to save; undefined means remove the rule. Emitted at most once per choice.
    void chosen(const QVariant& action);

private:
    void choose(const std::optional<Action>& action);
    // The entry of the current action, which the picker opens highlighted; -1 when none is.
    [[nodiscard]] int currentEntry() const;

    std::optional<Action> current_;
    bool inherit_ = false;
    QString search_;
    QString url_;
    bool recording_ = false;
    std::vector<Chord> keys_;
    int button_ = -1;
    std::int64_t clickButton_ = 2;
    ScrollDirection direction_ = ScrollDirection::down;
    std::int64_t notches_ = 1;
    PickerSections sections_ = pickerSections({});
    int highlight_ = -1;
};

}  // namespace vostrel
