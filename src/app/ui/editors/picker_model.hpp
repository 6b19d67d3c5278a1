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
    PickerSections sections_ = pickerSections({});
    int highlight_ = -1;
};

}  // namespace vostrel
