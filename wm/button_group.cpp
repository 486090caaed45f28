// Button groups: at most 64 groups of at most 64 members each, with a limit on how many
// members may be checked at once; radio groups allow one and uncheck the others themselves.
#include "wm/button_internal.h"

// Keeps a fixed table of button groups, each counting its checked members so a button may become
// checked only while its group has room. btn_group_create takes a free slot and moves each named
// button out of any earlier group; btn_group_accepts is asked before a button is checked, and
// btn_group_checked, btn_group_unchecked and btn_group_leave keep the count right after other
// changes. A slot whose count of members is 0 is free, so a group becomes reusable once its last
// member leaves.
struct ButtonGroup {
    int max_checked;
    int checked;
    btn_group_callback over_limit;
    int count;  // 0: the slot is free
    Button* members[BTN_GROUP_MAX_MEMBERS];
};

namespace {

ButtonGroup g_groups[BTN_MAX_GROUPS];

ButtonGroup* free_group() {
    for (ButtonGroup& group : g_groups)
        if (group.count == 0) return &group;
    return nullptr;
}

} // namespace

int btn_group_create(int count, btn_group_callback over_limit, const int32_t* ids, int max_checked) {
    if (count < 1 || count > BTN_GROUP_MAX_MEMBERS || !ids) return -1;
    // All ids are checked before a slot is taken, so one unknown id leaves every group unchanged.
    for (int i = 0; i < count; i++)
        if (!btn_find(ids[i])) return -1;
    ButtonGroup* group = free_group();
    if (!group) return -1;
    *group = ButtonGroup{};
    group->max_checked = max_checked;
    group->over_limit = over_limit;
    for (int i = 0; i < count; i++) {
        Button* button = btn_find(ids[i]);
        if (button->group == group) continue;  // named twice
        // A button belongs to at most one group; leaving the old one first keeps that group's
        // members and checked count right.
        btn_group_leave(button);
        button->group = group;
        group->members[group->count++] = button;
        // Toggles already checked are counted, so a new group can start above its limit.
        if ((button->flags & (BF_TOGGLE | BF_CHECKED)) == (BF_TOGGLE | BF_CHECKED)) group->checked++;
    }
    return 0;
}

int btn_radio_group(int count, const int32_t* ids) {
    if (btn_group_create(count, nullptr, ids, 1) != 0) return -1;
    for (int i = 0; i < count; i++) btn_find(ids[i])->flags |= BF_RADIO;
    return 0;
}

bool btn_group_accepts(Button* button) {
    ButtonGroup* group = button->group;
    if (!group) return true;
    if (!(button->flags & BF_RADIO)) {
        if (group->checked >= group->max_checked) {
            if (group->over_limit) group->over_limit(button->id);
            return false;
        }
    } else if (group->checked >= 1) {
        for (int i = 0; i < group->count; i++) {
            Button* member = group->members[i];
            if (member == button || !(member->flags & BF_CHECKED)) continue;
            member->flags &= ~BF_CHECKED;
            group->checked--;
            btn_draw(member, BTN_IMAGE_UP, true, nullptr, true);
            if (member->on_up) member->on_up(member->id, member->code_up);
        }
    }
    // A button already checked is not counted twice.
    if (!(button->flags & BF_CHECKED)) group->checked++;
    return true;
}

void btn_group_checked(Button* button) {
    if (button->group) button->group->checked++;
}

void btn_group_unchecked(Button* button) {
    if (button->group && button->group->checked > 0) button->group->checked--;
}

void btn_group_leave(Button* button) {
    ButtonGroup* group = button->group;
    if (!group) return;
    button->group = nullptr;
    for (int i = 0; i < group->count; i++) {
        if (group->members[i] != button) continue;
        // The last member fills the gap, so order is not kept: removing A from A, B, C leaves C,
        // B.
        group->members[i] = group->members[--group->count];
        break;
    }
    if ((button->flags & BF_CHECKED) && group->checked > 0) group->checked--;
    if (group->count == 0) group->checked = 0;
}

void btn_groups_reset() {
    for (ButtonGroup& group : g_groups) group = ButtonGroup{};
}
