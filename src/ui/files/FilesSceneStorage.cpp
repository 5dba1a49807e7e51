/*
 * Maps variants onto the typed entries of Defaults, asking for a boolean first and text second; an
 * invalid variant means neither was found.
 */
#include "FilesSceneStorage.h"

#include "platform/Defaults.h"

namespace vantle {

QVariant DefaultsSceneStorage::value(const QString& key) const {
    if (const std::optional<bool> flag = m_defaults.boolValue(key))
        return *flag;
    if (const std::optional<QString> text = m_defaults.string(key))
        return *text;
    return {};
}

void DefaultsSceneStorage::setValue(const QString& key, const QVariant& value) {
    // Tests the exact type, so an int is not converted: it removes the key.
    if (value.typeId() == QMetaType::Bool)
        m_defaults.setBool(key, value.toBool());
    else if (value.typeId() == QMetaType::QString)
        m_defaults.setString(key, value.toString());
    else
        m_defaults.remove(key);
}

} // namespace vantle
