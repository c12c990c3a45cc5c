#pragma once
// A map that copies of a workbook share until one of them writes to it: reading
// goes to the shared map, the first write makes the writer its own. Each copy may
// live on its own thread.

#include <map>
#include <memory>
#include <utility>

namespace xlsx {

template <class K, class V>
class CowMap {
public:
    using Map = std::map<K, V>;
    using const_iterator = typename Map::const_iterator;
    using value_type = typename Map::value_type;

    CowMap() = default;
    CowMap(std::initializer_list<value_type> init) : m_(std::make_shared<Map>(init)) {}

    const_iterator begin() const { return map().begin(); }
    const_iterator end() const { return map().end(); }
    const_iterator find(const K& k) const { return map().find(k); }
    const_iterator lower_bound(const K& k) const { return map().lower_bound(k); }
    const_iterator upper_bound(const K& k) const { return map().upper_bound(k); }
    size_t count(const K& k) const { return map().count(k); }
    bool contains(const K& k) const { return map().contains(k); }
    const V& at(const K& k) const { return map().at(k); }
    size_t size() const { return map().size(); }
    bool empty() const { return map().empty(); }
    bool operator==(const CowMap& o) const { return map() == o.map(); }

    // Writing: the map becomes this copy's own first.
    Map& edit()
    {
        if (!m_)
            m_ = std::make_shared<Map>();
        else if (m_.use_count() > 1)
            m_ = std::make_shared<Map>(*m_);
        return *m_;
    }
    V& operator[](const K& k) { return edit()[k]; }
    template <class... A>
    auto emplace(A&&... a)
    {
        return edit().emplace(std::forward<A>(a)...);
    }
    // Erasing what is not there writes nothing.
    size_t erase(const K& k) { return contains(k) ? edit().erase(k) : 0; }

private:
    const Map& map() const
    {
        static const Map none;
        return m_ ? *m_ : none;
    }
    std::shared_ptr<Map> m_;
};

}  // namespace xlsx
