/*
 * Splits a query's template arguments into items and filters at compile time, resolves every
 * storage they name into a State once, and builds a Query for each run from that State plus the
 * run's ticks. Iteration walks the entity list of the smallest required storage and skips each
 * entity that `matches` rejects. Rows are assembled item by item through ItemTraits: read items
 * give const references, write items give Mut handles that stamp ticks only on `write()`, and
 * Entity items give the visited entity. A Query keeps only a pointer to its State, so the State
 * must outlive it.
 */
#pragma once

#include <engine/ecs/assert.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/storage.hpp>
#include <engine/ecs/system.hpp>
#include <engine/ecs/type_info.hpp>
#include <engine/ecs/world.hpp>

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <tuple>
#include <type_traits>

namespace engine::ecs {

/// Query filter: only entities that have `T`.
template <class T>
struct With {};
/// Query filter: only entities that lack `T`.
template <class T>
struct Without {};
/// Query filter: only entities whose `T` was written or inserted since this system's previous run.
template <class T>
struct Changed {};
/// Query filter: only entities whose `T` was inserted since this system's previous run.
template <class T>
struct Added {};

/// A component yielded for writing: reading through `*` and `->` marks nothing, `write()` marks
/// the value changed whether or not it then differs.
template <class T>
class Mut {
public:
    // `changed` points at this value's own tick and `storage_modified` at the storage-wide tick;
    // neither is touched until `write()` is called.
    Mut(T* value, Tick* changed, Tick* storage_modified, Tick last_run, Tick this_run)
        : value_(value), changed_(changed), storage_modified_(storage_modified),
          last_run_(last_run), this_run_(this_run) {}

    // Reads leave both ticks alone, so reading through a Mut never makes a `Changed<T>` filter
    // fire in another system.
    [[nodiscard]] const T& operator*() const { return *value_; }
    [[nodiscard]] const T* operator->() const { return value_; }
    /// The value for writing; marks it changed for every other system.
    [[nodiscard]] T& write() const {
        *changed_ = this_run_;
        // The storage-wide tick only ever rises, the same rule `SparseSet::mark_changed_at` keeps
        // with `std::max`.
        if (*storage_modified_ < this_run_) {
            *storage_modified_ = this_run_;
        }
        return *value_;
    }
    /// Written or inserted since this system's previous run.
    [[nodiscard]] bool is_changed() const { return *changed_ > last_run_; }

private:
    T* value_;
    Tick* changed_;
    Tick* storage_modified_;
    Tick last_run_;
    Tick this_run_;
};

namespace detail {

// Marks the four filter wrappers so that Partition can separate them from the items.
template <class T>
struct IsFilter : std::false_type {};
template <class T>
struct IsFilter<With<T>> : std::true_type {};
template <class T>
struct IsFilter<Without<T>> : std::true_type {};
template <class T>
struct IsFilter<Changed<T>> : std::true_type {};
template <class T>
struct IsFilter<Added<T>> : std::true_type {};

template <class... Ts>
struct TypeList {};

// Walks `Ts` in order and appends each type whose `Pred` equals `Keep` to `Out`. For example,
// Entity, const A, With<B> gives TypeList<Entity, const A> with Keep false and TypeList<With<B>>
// with Keep true.
template <template <class> class Pred, bool Keep, class List, class... Ts>
struct Partition;
template <template <class> class Pred, bool Keep, class... Out>
struct Partition<Pred, Keep, TypeList<Out...>> {
    using type = TypeList<Out...>;
};
template <template <class> class Pred, bool Keep, class... Out, class T, class... Rest>
struct Partition<Pred, Keep, TypeList<Out...>, T, Rest...> {
    using type =
        typename std::conditional_t<Pred<T>::value == Keep,
                                    Partition<Pred, Keep, TypeList<Out..., T>, Rest...>,
                                    Partition<Pred, Keep, TypeList<Out...>, Rest...>>::type;
};

/// How a query item is fetched: `const T` as `const T&`, `T` as `Mut<T>`, `Entity` as itself.
template <class Item>
struct ItemTraits {
    using Component = Item;
    using Storage = ComponentStorage<Item>*;
    using Fetch = Mut<Item>;
    static constexpr bool is_component = true;
    static Storage make_storage(World& world) { return &world.storage<Item>(); }
    // The Mut gets both this value's tick slot and the storage-wide slot, so a single `write()`
    // updates both.
    static Fetch fetch(Storage s, std::size_t pos, Entity, Tick last_run, Tick this_run) {
        return Fetch{&s->value_at(pos), s->changed_slot_at(pos), s->last_modified_slot(), last_run,
                     this_run};
    }
};
// Read-only items ignore both ticks and hand out the stored value directly.
template <class T>
struct ItemTraits<const T> {
    using Component = T;
    using Storage = const ComponentStorage<T>*;
    using Fetch = const T&;
    static constexpr bool is_component = true;
    static Storage make_storage(World& world) { return &world.storage<T>(); }
    static Fetch fetch(Storage s, std::size_t pos, Entity, Tick, Tick) { return s->value_at(pos); }
};
// Entity items have no storage and do not count as required; `fetch` ignores the position and
// returns the entity being visited.
template <>
struct ItemTraits<Entity> {
    using Storage = std::nullptr_t;
    using Fetch = Entity;
    static constexpr bool is_component = false;
    static Storage make_storage(World&) { return nullptr; }
    static Fetch fetch(Storage, std::size_t, Entity e, Tick, Tick) { return e; }
};
// `const Entity` behaves exactly like Entity.
template <>
struct ItemTraits<const Entity> : ItemTraits<Entity> {};

template <class F>
struct FilterTraits;
// A filter marked required puts its storage into the required list, so the component must be
// present. This applies to Changed and Added too, which lets `matches` read their ticks safely.
template <class T>
struct FilterTraits<With<T>> {
    using Component = T;
    static constexpr bool required = true;
};
template <class T>
struct FilterTraits<Changed<T>> {
    using Component = T;
    static constexpr bool required = true;
};
template <class T>
struct FilterTraits<Added<T>> {
    using Component = T;
    static constexpr bool required = true;
};
// Without is not required; its storage only goes into the list that `matches` checks for absence.
template <class T>
struct FilterTraits<Without<T>> {
    using Component = T;
    static constexpr bool required = false;
};

template <class F>
inline constexpr bool is_changed_filter = false;
template <class T>
inline constexpr bool is_changed_filter<Changed<T>> = true;
template <class F>
inline constexpr bool is_added_filter = false;
template <class T>
inline constexpr bool is_added_filter<Added<T>> = true;
template <class F>
inline constexpr bool is_without_filter = false;
template <class T>
inline constexpr bool is_without_filter<Without<T>> = true;

template <class Items, class Filters>
class QueryBase;

template <class... Items, class... Filters>
class QueryBase<TypeList<Items...>, TypeList<Filters...>> {
    // Worked example: Entity, const A, B, With<C>, Without<D>, Changed<B> gives 2 from the items
    // plus 2 from the filters, so 4 required. B appears twice and is simply checked twice. There
    // is 1 without, 1 changed and 0 added.
    static constexpr std::size_t required_count =
        ((ItemTraits<Items>::is_component ? 1U : 0U) + ... + 0U) +
        ((FilterTraits<Filters>::required ? 1U : 0U) + ... + 0U);
    static constexpr std::size_t without_count =
        ((is_without_filter<Filters> ? 1U : 0U) + ... + 0U);
    static constexpr std::size_t changed_count =
        ((is_changed_filter<Filters> ? 1U : 0U) + ... + 0U);
    static constexpr std::size_t added_count = ((is_added_filter<Filters> ? 1U : 0U) + ... + 0U);
    static_assert(sizeof...(Items) > 0, "a query yields at least one item");
    // `driver()` reads `required[0]`; with no required storage there would be nothing to walk.
    static_assert(required_count > 0,
                  "a query needs a component item or a With, Changed or Added filter");

    template <std::size_t I>
    using ItemAt = std::tuple_element_t<I, std::tuple<Items...>>;

public:
    /// One match: the item itself when the query has one item, else a tuple of the items.
    using Row = std::conditional_t<sizeof...(Items) == 1, typename ItemTraits<ItemAt<0>>::Fetch,
                                   std::tuple<typename ItemTraits<Items>::Fetch...>>;
    /// What `get` returns: a pointer when the row is a reference, else an optional row.
    using GetResult = std::conditional_t<std::is_reference_v<Row>, std::remove_reference_t<Row>*,
                                         std::optional<Row>>;

    /// The storages a query reads, looked up once when the system is made.
    struct State {
        // One storage pointer per item, in item order; for Entity items this is a null pointer.
        std::tuple<typename ItemTraits<Items>::Storage...> items;
        std::array<const SparseSet*, required_count> required{};
        std::array<const SparseSet*, without_count> without{};
        std::array<const SparseSet*, changed_count> changed{};
        std::array<const SparseSet*, added_count> added{};
    };

    // An input iterator over the driver's dense entity array. Construction and each increment skip
    // forward to the next match.
    class Iterator {
    public:
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::input_iterator_tag;

        Iterator() = default;
        Iterator(const QueryBase* query, const Entity* current, const Entity* end)
            : query_(query), current_(current), end_(end) {
            skip_unmatched();
        }
        // The row is built afresh on every dereference from the entity's current position in each
        // storage.
        [[nodiscard]] Row operator*() const { return query_->row(*current_); }
        Iterator& operator++() {
            ++current_;
            skip_unmatched();
            return *this;
        }
        void operator++(int) { ++*this; }
        [[nodiscard]] bool operator==(const Iterator& other) const {
            // Only the position is compared; `begin()` and `end()` take their pointers from the
            // same driver array.
            return current_ == other.current_;
        }

    private:
        void skip_unmatched() {
            while (current_ != end_ && !query_->matches(*current_)) {
                ++current_;
            }
        }

        const QueryBase* query_ = nullptr;
        const Entity* current_ = nullptr;
        const Entity* end_ = nullptr;
    };

    /// Walks the smallest storage among the required components.
    [[nodiscard]] Iterator begin() const {
        // Every match must be in all required storages, so walking the smallest visits the fewest
        // candidates. For example, if A holds 1000 entities and B holds 3, only 3 are checked.
        const auto entities = driver().entities();
        return Iterator{this, entities.data(), entities.data() + entities.size()};
    }
    [[nodiscard]] Iterator end() const {
        const auto entities = driver().entities();
        // Both pointers are at the end, so `skip_unmatched` does nothing here.
        return Iterator{this, entities.data() + entities.size(), entities.data() + entities.size()};
    }
    /// The row of `e` when it matches, else null or empty.
    [[nodiscard]] GetResult get(Entity e) const {
        // Checking `matches` first ensures that `index_of` inside `row` never returns `npos` for a
        // component item.
        if (!matches(e)) {
            return GetResult{};
        }
        // A single read item makes Row `const T&`, so the result is `const T*`; every other row is
        // wrapped in `std::optional`.
        if constexpr (std::is_reference_v<Row>) {
            return &row(e);
        } else {
            return row(e);
        }
    }
    /// Whether `e` matches the query.
    [[nodiscard]] bool contains(Entity e) const { return matches(e); }
    /// The only match; asserts that there is exactly one.
    [[nodiscard]] Row single() const {
        // Finding the first match scans the driver until a match appears; a second scan from there
        // checks that no other match follows.
        Iterator it = begin();
        ENGINE_ASSERT(it != end(), "single() on a query without matches");
        Iterator next = it;
        ++next;
        ENGINE_ASSERT(next == end(), "single() on a query with several matches");
        return *it;
    }
    // Stops at the first match; with no matches the whole driver array is scanned.
    [[nodiscard]] bool is_empty() const { return begin() == end(); }

protected:
    static State make_state(World& world) {
        // `items` is filled from `make_storage`; the arrays start null and are filled below in
        // argument order. Items are handled before filters and share the counter `r`, so
        // `required[0]` is the first component item when there is one.
        State state{{ItemTraits<Items>::make_storage(world)...}};
        // Some counters stay unused when the query has no filter of their kind.
        std::size_t r = 0;
        [[maybe_unused]] std::size_t w = 0;
        [[maybe_unused]] std::size_t c = 0;
        [[maybe_unused]] std::size_t a = 0;
        (add_item<Items>(world, state, r), ...);
        (add_filter<Filters>(world, state, r, w, c, a), ...);
        return state;
    }

    // The State lives in the owning FunctionSystem's `states_`, which outlives each per-run Query.
    QueryBase(const State& state, Tick last_run, Tick this_run)
        : state_(&state), last_run_(last_run), this_run_(this_run) {}

private:
    template <class Item>
    static void add_item(World& world, State& state, std::size_t& r) {
        if constexpr (ItemTraits<Item>::is_component) {
            // Only component items take a required slot; Entity items leave `r` unchanged.
            state.required[r++] = &world.storage<typename ItemTraits<Item>::Component>();
        }
    }
    template <class Filter>
    static void add_filter(World& world, State& state, std::size_t& r, std::size_t& w,
                           std::size_t& c, std::size_t& a) {
        // Every filter looks up its storage, including Without, whose storage is only tested for
        // absence.
        const SparseSet* s = &world.storage<typename FilterTraits<Filter>::Component>();
        if constexpr (FilterTraits<Filter>::required) {
            state.required[r++] = s;
        }
        if constexpr (is_without_filter<Filter>) {
            state.without[w++] = s;
        }
        if constexpr (is_changed_filter<Filter>) {
            state.changed[c++] = s;
        }
        if constexpr (is_added_filter<Filter>) {
            state.added[a++] = s;
        }
    }

    // Uses strict `<`, so on a tie the earlier entry wins and the driver follows argument order.
    [[nodiscard]] const SparseSet& driver() const {
        const SparseSet* smallest = state_->required[0];
        for (const SparseSet* s : state_->required) {
            if (s->size() < smallest->size()) {
                smallest = s;
            }
        }
        return *smallest;
    }
    // Order matters here. Changed and Added components are also in `required`, so once the first
    // loop passes, `index_of(e)` below finds a real position.
    [[nodiscard]] bool matches(Entity e) const {
        for (const SparseSet* s : state_->required) {
            if (!s->contains(e)) {
                return false;
            }
        }
        for (const SparseSet* s : state_->without) {
            if (s->contains(e)) {
                return false;
            }
        }
        for (const SparseSet* s : state_->changed) {
            // Worked example: with `last_run` 5, a value stamped 5 is rejected and one stamped 6
            // passes. On a system's first run `last_run` is 0, so any value stamped above 0
            // passes.
            if (s->changed_tick_at(s->index_of(e)) <= last_run_) {
                return false;
            }
        }
        for (const SparseSet* s : state_->added) {
            if (s->added_tick_at(s->index_of(e)) <= last_run_) {
                return false;
            }
        }
        return true;
    }
    template <std::size_t I>
    [[nodiscard]] typename ItemTraits<ItemAt<I>>::Fetch item(Entity e) const {
        using Traits = ItemTraits<ItemAt<I>>;
        // For an Entity item this is the null pointer stored in the State, and its `fetch` ignores
        // it.
        const auto storage = std::get<I>(state_->items);
        if constexpr (Traits::is_component) {
            return Traits::fetch(storage, storage->index_of(e), e, last_run_, this_run_);
        } else {
            // An Entity item has no storage position, so a placeholder 0 is passed and ignored.
            return Traits::fetch(storage, 0, e, last_run_, this_run_);
        }
    }
    template <std::size_t... I>
    [[nodiscard]] Row row_of(Entity e, std::index_sequence<I...>) const {
        // With a single item the fetched item is returned as-is rather than as a one-element
        // tuple, matching Row.
        if constexpr (sizeof...(Items) == 1) {
            return item<0>(e);
        } else {
            return Row{item<I>(e)...};
        }
    }
    [[nodiscard]] Row row(Entity e) const { return row_of(e, std::index_sequence_for<Items...>{}); }

    const State* state_;
    Tick last_run_;
    Tick this_run_;
};

// A stable split of Args. For example, With<A>, const B, Entity gives items (const B, Entity) and
// filters (With<A>), so row order follows item order wherever the filters appear.
template <class... Args>
using ItemsOf = typename Partition<IsFilter, false, TypeList<>, Args...>::type;
template <class... Args>
using FiltersOf = typename Partition<IsFilter, true, TypeList<>, Args...>::type;

} // namespace detail

/// System parameter: the entities that have the components named by the items and pass the
/// filters. Items: `const T` (read, yields `const T&`), `T` (write, yields `Mut<T>`), `Entity`.
/// Filters: `With<T>`, `Without<T>`, `Changed<T>`, `Added<T>`. A query with one item yields that
/// item; with several, a tuple for structured bindings.
template <class... Args>
class Query : public detail::QueryBase<detail::ItemsOf<Args...>, detail::FiltersOf<Args...>> {
    using Base = detail::QueryBase<detail::ItemsOf<Args...>, detail::FiltersOf<Args...>>;

public:
    using ParamState = typename Base::State;
    // Called once, when `make_system` builds the FunctionSystem; the storage pointers are fixed
    // from then on.
    static ParamState init_state(World& world) { return Base::make_state(world); }
    // Called on every run; the Query refers to the system-owned state and carries that run's ticks
    // for filters and writes.
    static Query fetch(ParamState& state, const SystemRun& run) {
        return Query{state, run.last_run, run.this_run};
    }

private:
    // Private, so `fetch` is the only way to build a Query.
    Query(const ParamState& state, Tick last_run, Tick this_run)
        : Base(state, last_run, this_run) {}
};

} // namespace engine::ecs
