/*
 * Keeps the registry of fake objects and plays the library's part in events. Objects are
 * registered by address when they are created; releasing one only marks its state and drops its
 * delegates, so later calls still reach valid memory and are counted. Integer ids are turned back
 * into objects through the same registry, which is how animations find their children and strings
 * their image. Tests fire events with Raise or FinishMove, and Reset deletes everything.
 */
#include "FakeWisp.h"

#include <cstring>

using namespace wisp_ui;

CFakeUI& FakeUI()
{
    // Built on first use, so it is ready even when another file's static initialiser asks for it.
    static CFakeUI ui;
    return ui;
}

// Everything the engine takes from the library comes from the double.
extern "C" IWispUI* GetWispUI()
{
    return &FakeUI();
}

void FakeTouch(const FakeState& state)
{
    if (state.released)
        ++FakeUI().useAfterRelease;
}

void FakeSetDelegate(FakeState& state, int event, int parameter, va_list args)
{
    FakeDelegate entry;
    entry.parameter = parameter;
    // The variadic arguments must be the target followed by the member function, since va_arg
    // reads them in that order and with these types. A later call for the same event replaces the
    // earlier delegate.
    entry.target = va_arg(args, IWispDelegateTarget*);
    entry.function = va_arg(args, WispDelegateFn);
    state.delegates[event] = entry;
}

int CFakeImage::LoadFile(LPCSTR file)
{
    FakeTouch(m_state);
    ++FakeUI().loadedFiles;
    path = file ? file : "";
    const size_t length = path.size();
    // Only the name decides, and the comparison is case-sensitive: "a.gif" has five characters and
    // gets 10 frames, while a bare ".gif" fails the length test and gets 0.
    frames = length > 4 && path.compare(length - 4, 4, ".gif") == 0 ? 10 : 0;
    if (path.find("progress.png") != std::string::npos || path.find("redpro.png") != std::string::npos)
        height = 18;
    if (path.find("plus.png") != std::string::npos)
        width = 220;
    return 1;
}

CFakeImage* CFakeString::Image() const
{
    const size_t at = text.find("p=");
    if (at == std::string::npos)
        return nullptr;
    // Skips the two characters of "p=" and reads up to the first non-digit, so "p=1234 x" yields
    // 1234. Only the first "p=" in the text counts.
    const int id = std::atoi(text.c_str() + at + 2);
    IWispBase* object = FakeUI().FromId(id);
    // The type check makes the downcast valid. A released image is still returned, because FromId
    // does not look at the released flag.
    return object && object->GetType() == OBJTYPE_IMAGE ? static_cast<CFakeImage*>(static_cast<IWispImage*>(object)) : nullptr;
}

int CFakeAnimation::AddChild(int item, int x, int y)
{
    FakeTouch(m_state);
    IWispBase* child = FakeUI().FromId(item);
    // FromId also finds released objects, so liveness is tested separately; adding a released
    // child is refused with 0.
    if (!child || !FakeUI().IsLive(child))
        return 0;
    m_state.children.push_back(ChildEntry{item, x, y, 1});
    // The child's rectangle is worked out once, from where the parent is now: a parent at (100,
    // 50) with x 10 and y 5 gives 110, 55, 168, 113. Moving the parent later does not update it.
    if (FakeState* state = FakeUI().StateOf(child))
        state->rect = {m_state.rect.left + x, m_state.rect.top + y, m_state.rect.left + x + 58, m_state.rect.top + y + 58};
    return 1;
}

int CFakeAnimation::RemoveChild(int itemOrIndex, int byIndex, int release)
{
    FakeTouch(m_state);
    for (size_t i = 0; i < m_state.children.size(); ++i)
    {
        // byIndex decides whether the argument is a position or an id. Only the first match is
        // removed, so an item added twice keeps its second entry.
        if (byIndex ? static_cast<int>(i) != itemOrIndex : m_state.children[i].item != itemOrIndex)
            continue;
        // Read before the erase, which destroys the entry that holds the id.
        const int item = m_state.children[i].item;
        m_state.children.erase(m_state.children.begin() + static_cast<long>(i));
        if (release)
            FakeUI().ReleaseObject(FakeUI().FromId(item));
        return 1;
    }
    return 0;
}

int CFakeAnimation::RemoveAll(int release)
{
    FakeTouch(m_state);
    std::vector<ChildEntry> children;
    // The list is emptied before the children are released, so the animation no longer refers to
    // any of them by then.
    children.swap(m_state.children);
    if (release)
        for (const ChildEntry& child : children)
            FakeUI().ReleaseObject(FakeUI().FromId(child.item));
    return 1;
}

int CFakeUI::ReleaseObject(IWispBase* object)
{
    FakeState* state = StateOf(object);
    // Unknown pointers and second releases return 0 and change nothing, which makes ReleaseAll
    // harmless for objects already released.
    if (!state || state->released)
        return 0;
    state->released = true;
    state->delegates.clear();
    return 1;
}

int CFakeUI::IsValidObject(const void* object)
{
    return IsLive(static_cast<const IWispBase*>(object)) ? 1 : 0;
}

int CFakeUI::ReleaseAll()
{
    for (IWispBase* object : m_objects)
        ReleaseObject(object);
    return 1;
}

FakeState* CFakeUI::StateOf(const IWispBase* object)
{
    auto it = m_states.find(object);
    return it == m_states.end() ? nullptr : it->second;
}

IWispBase* CFakeUI::FromId(int id)
{
    // The cast only forms a lookup key; the pointer is not followed, so an id that was never
    // registered gives null.
    IWispBase* object = reinterpret_cast<IWispBase*>(static_cast<INT_PTR>(id));
    return m_states.count(object) ? object : nullptr;
}

bool CFakeUI::IsLive(const IWispBase* object) const
{
    auto it = m_states.find(object);
    return it != m_states.end() && !it->second->released;
}

int CFakeUI::LiveCount() const
{
    int count = 0;
    for (const auto& entry : m_states)
        count += entry.second->released ? 0 : 1;
    return count;
}

std::vector<IWispBase*> CFakeUI::Live() const
{
    std::vector<IWispBase*> live;
    for (IWispBase* object : m_objects)
        if (IsLive(object))
            live.push_back(object);
    return live;
}

int CFakeUI::Raise(IWispBase* object, int event)
{
    FakeState* state = StateOf(object);
    if (!state || state->released)
        return -1;
    auto it = state->delegates.find(event);
    if (it == state->delegates.end())
        return -1;
    // Copied because the handler may release the object or replace its delegate, either of which
    // would make the iterator or its entry unusable during the call.
    const FakeDelegate entry = it->second;
    return (entry.target->*entry.function)(object, entry.parameter);
}

int CFakeUI::FinishMove(IWispAnimation* animation)
{
    CFakeAnimation* fake = static_cast<CFakeAnimation*>(animation);
    // The rectangle and the move bit are settled before the event is raised, so the handler sees
    // the final position, and a new MoveTo from inside it keeps its running bit.
    fake->Place();
    fake->running &= ~ANIM_RUNNING_MOVE;
    return Raise(animation, EVENT_MOVEEND);
}

void CFakeUI::Reset()
{
    // Released objects are deleted here too, so object and state pointers that a test still holds
    // are invalid afterwards.
    for (IWispBase* object : m_objects)
        delete object;
    m_objects.clear();
    m_states.clear();
    useAfterRelease = 0;
    loadedFiles = 0;
}
