#pragma once

#include <QMetaType>
#include <QVariant>

#include <optional>

#include "model/action.hpp"
#include "model/chord.hpp"

Q_DECLARE_METATYPE(vostrel::Action)
Q_DECLARE_METATYPE(vostrel::Chord)

namespace vostrel {

// Actions and chords travel through QML as opaque values; an invalid variant (undefined in
// QML) is "no action".
[[nodiscard]] inline QVariant toVariant(const std::optional<Action>& action) {
    return action ? QVariant::fromValue(*action) : QVariant();
}
[[nodiscard]] inline std::optional<Action> actionFrom(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<Action>()) return std::nullopt;
    return value.value<Action>();
}
[[nodiscard]] inline std::optional<Chord> chordFrom(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<Chord>()) return std::nullopt;
    return value.value<Chord>();
}

}  // namespace vostrel
