// A watcher of what a fight's update step puts into play, for the tests'
// move timelines: the game tells it, in the step's order, when each
// player's action has run, when an effect is spawned by kind or added, and
// when a field object is added.  It changes nothing; with none installed
// (the game's case) the calls cost a null test.  Main thread only.
#pragma once

class Effect;
class FieldObject;

class MatchObserver {
public:
    virtual ~MatchObserver() = default;
    // Player i's RunAction of this step has returned (PlayerManager::UpdateInput).
    virtual void PlayerRan(int player) {}
    // EffectManager::Spawn made an effect of this kind; its Add follows.
    virtual void EffectSpawned(int kind) {}
    // The effect is now in the effect manager's list.
    virtual void EffectAdded(const Effect& effect) {}
    // The object is now in the field-object list.
    virtual void FieldObjectAdded(const FieldObject& object) {}
};

// The installed watcher, null for none.  The caller keeps it alive while
// installed.
MatchObserver* CurrentMatchObserver();
void SetMatchObserver(MatchObserver* observer);
