/*
 * Declares the QML item SymbolIcon, whose two properties can be bound both ways: each has a change
 * signal that bindings follow.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

namespace vostrel {

// A line symbol by name ("computermouse", "gearshape", ...), painted in one colour.
class SymbolItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(SymbolIcon)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit SymbolItem(QQuickItem* parent = nullptr);

    [[nodiscard]] QString name() const { return name_; }
    void setName(const QString& value);
    [[nodiscard]] QColor color() const { return color_; }
    void setColor(const QColor& value);

    void paint(QPainter* painter) override;

signals:
    void nameChanged();
    void colorChanged();

private:
    QString name_;
    // An item given no colour paints in black; setting black on it then counts as no change and
    // emits nothing.
    QColor color_{Qt::black};
};

}  // namespace vostrel
