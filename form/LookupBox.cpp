#include "form/LookupBox.h"

#include "form/Texts.h"

namespace rm {

LookupBox::LookupBox(IWindowSurface& surface, Control control, fb::Dataset& list,
                     std::string keyField, std::string listField)
    : fSurface(surface),
      fControl(control),
      fList(list),
      fKeyField(std::move(keyField)),
      fListField(std::move(listField)) {}

void LookupBox::LoadEntries() {
    std::vector<std::int64_t> keys;
    std::vector<std::string> names;
    const int keyField = fList.FieldIndex(fKeyField);
    for (fList.First(); !fList.Eof(); fList.Next()) {
        // A key that is not a whole number would be cut to another rate's key by every later
        // reading of it: such a list is refused whole.
        std::int64_t key = 0;
        const Value& value = fList.FieldValue(keyField);
        const std::string name = fList.FieldAsString(fListField);
        if (!ExactInt64(ViewOf(value), key)) {
            throw EDatabaseError(texts::RateKeyRefused(name, ValueAsString(value), IsNull(value)));
        }
        keys.push_back(key);
        names.push_back(name);
    }
    fList.First();
    ShowEntries(std::move(keys), std::move(names));
}

void LookupBox::Clear() {
    fValue.reset();
    ShowEntries({}, {});
}

// The drop-down lists these entries and the box shows none of them.
void LookupBox::ShowEntries(std::vector<std::int64_t> keys, std::vector<std::string> names) {
    fKeys = std::move(keys);
    fNames = std::move(names);
    fShownIndex = -1;
    fShownText.clear();
    fShownKey.reset();
    fSurface.SetLookupItems(fControl, fNames);
    fSurface.SetLookupShown(fControl, -1);
}

void LookupBox::SetKeyValue(std::int64_t key) {
    if (fValue == key) {
        return;
    }
    fValue = key;
    if (!fList.Active() || !fList.Locate(fKeyField, key)) {
        return;
    }
    const std::string text = fList.FieldAsString(fListField);
    const int index = fList.RecNo() - 1;
    // The rate shown before, compared by its name and its key: two rates may share a name,
    // and the goods list must follow the key.
    const bool changed = text != fShownText || fShownKey != key;
    fShownIndex = index;
    fShownText = text;
    fShownKey = key;
    fSurface.SetLookupShown(fControl, index);
    if (changed && OnChange) {
        OnChange();
    }
}

void LookupBox::Choose(int index) {
    if (index < 0 || index >= static_cast<int>(fKeys.size())) {
        return;
    }
    SetKeyValue(fKeys[static_cast<std::size_t>(index)]);
}

}  // namespace rm
