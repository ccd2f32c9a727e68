/*
 * Implements IWindowSurface for tests without a window. Most setters append the call as text, such
 * as "SetLeft(name,12)", to calls and store the value in public fields or in the per-control
 * states, which start from the design's table. MessageBox and ExecuteFileDialog take their answers
 * from queues the test fills. Hooks let the test act when a box is shown or messages are pumped.
 */
#include "tests/support/FakeSurface.h"

#include "form/Design.h"

#include <cstdio>

namespace rm::test {

namespace {
// SetFocus passes an empty arg, which gives "SetFocus(name,)".
std::string Call(const char* op, Control c, const std::string& arg) {
    return std::string(op) + "(" + ControlName(c) + "," + arg + ")";
}
}  // namespace

FakeSurface::FakeSurface() {
    // The design's initial states.
    for (const design::ControlDesign& d : design::Controls()) {
        // A null caption in the design becomes an empty string.
        fStates[d.control] = ControlState{d.enabled, d.visible, d.caption ? d.caption : "",
                                          d.rect.left, d.rect.width};
    }
}

void FakeSurface::SetEnabled(Control c, bool enabled) {
    calls.push_back(Call("SetEnabled", c, enabled ? "1" : "0"));
    fStates[c].enabled = enabled;
}

// at() throws std::out_of_range for a control that is neither in the design nor ever set, while
// the setters add it through [].
bool FakeSurface::IsEnabled(Control c) const {
    return fStates.at(c).enabled;
}

void FakeSurface::SetVisible(Control c, bool visible) {
    calls.push_back(Call("SetVisible", c, visible ? "1" : "0"));
    fStates[c].visible = visible;
}

void FakeSurface::SetCaption(Control c, const std::string& text) {
    calls.push_back(Call("SetCaption", c, text));
    fStates[c].caption = text;
}

void FakeSurface::SetLeft(Control c, int left) {
    calls.push_back(Call("SetLeft", c, std::to_string(left)));
    fStates[c].left = left;
}

void FakeSurface::SetWidth(Control c, int width) {
    calls.push_back(Call("SetWidth", c, std::to_string(width)));
    fStates[c].width = width;
}

void FakeSurface::SetProgressMin(int value) {
    calls.push_back("SetProgressMin(" + std::to_string(value) + ")");
    progressMin = value;
}

void FakeSurface::SetProgressMax(int value) {
    calls.push_back("SetProgressMax(" + std::to_string(value) + ")");
    progressMax = value;
}

void FakeSurface::SetProgressStep(int value) {
    calls.push_back("SetProgressStep(" + std::to_string(value) + ")");
    progressStep = value;
}

void FakeSurface::SetProgressPosition(int value) {
    calls.push_back("SetProgressPosition(" + std::to_string(value) + ")");
    progressPosition = value;
    progressPositions.push_back(value);
}

void FakeSurface::SetFocus(Control c) {
    calls.push_back(Call("SetFocus", c, ""));
    focused = c;
}

void FakeSurface::SetMinHeight(int height) {
    calls.push_back("SetMinHeight(" + std::to_string(height) + ")");
    minHeight = height;
}

void FakeSurface::SetMinWidth(int width) {
    calls.push_back("SetMinWidth(" + std::to_string(width) + ")");
    minWidth = width;
}

// The box is recorded and onBox runs before an answer is taken, so the hook may push the answer
// for this very box. For example, with boxAnswers {IDNO} the first box gets IDNO and the next gets
// IDOK.
int FakeSurface::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    ShownBox box{text, caption, flags, false};
    boxes.push_back(box);
    calls.push_back("MessageBox(" + caption + ")");
    if (onBox) {
        onBox(box);
    }
    if (boxAnswers.empty()) {
        return mb::IDOK;
    }
    const int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
}

void FakeSurface::ShowMessage(const std::string& text) {
    ShownBox box{text, "", 0, true};
    boxes.push_back(box);
    calls.push_back("ShowMessage(" + text + ")");
    if (onBox) {
        onBox(box);
    }
}

// Counted, with its pace kept, but not added to calls.
void FakeSurface::ProcessMessages(MessagePace aPace) {
    ++processMessagesCount;
    paces.push_back(aPace);
    if (onProcessMessages) {
        onProcessMessages();
    }
}

// Both a nullopt front and an empty queue mean cancelled; path is left untouched then.
bool FakeSurface::ExecuteFileDialog(std::string& path) {
    calls.push_back("ExecuteFileDialog()");
    if (fileAnswers.empty()) {
        return false;
    }
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    if (!answer) {
        return false;
    }
    path = *answer;
    return true;
}

// Only the number of names appears in calls.
void FakeSurface::SetLookupItems(Control box, const std::vector<std::string>& names) {
    calls.push_back(Call("SetLookupItems", box, std::to_string(names.size())));
    lookupItems[box] = names;
}

void FakeSurface::SetLookupShown(Control box, int index) {
    calls.push_back(Call("SetLookupShown", box, std::to_string(index)));
    lookupShown[box] = index;
}

// Not recorded in calls; only the pointer is kept.
void FakeSurface::SetGridSource(MemTable* table) {
    gridSource = table;
}

void FakeSurface::ShowGoodsLoading(int rows) {
    loading.push_back(rows);
}

// A plain message gives "message|text"; a box gives "caption|text|flags" with the flags in
// uppercase hex, for example 36 gives "0x24".
std::vector<std::string> FakeSurface::BoxLines() const {
    std::vector<std::string> lines;
    for (const auto& b : boxes) {
        char flags[16];
        std::snprintf(flags, sizeof flags, "0x%X", b.flags);
        lines.push_back(b.plain ? "message|" + b.text : b.caption + "|" + b.text + "|" + flags);
    }
    return lines;
}

}  // namespace rm::test
