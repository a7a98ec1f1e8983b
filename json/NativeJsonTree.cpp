/*
 * Keeps the child lists and key tables of JSON nodes consistent while trees are filled, searched,
 * edited and copied. A container lists its children in order in `items`; an object given more than
 * kLinearMembers members also gets a bucket table, whose chains run through the members' `next`.
 * The table is only an index into the list, so an edit has to update both. `keyHash` can be relied
 * on only where a table exists, and is set before a member is linked. Arrays and tables come from
 * the arena, and nothing here frees the ones they replace.
 */
#include "json/NativeJsonTree.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace corvanta::native_json {

namespace {

constexpr std::size_t kFirstCapacity = 8;

// With 16 buckets, 12 members still fit (48 is not below 48), while 13 (48 < 52) give 32.
std::size_t BucketCountFor(std::size_t members) {
    // Load factor at most 0.75, power-of-two sizes.
    std::size_t buckets = 16;
    while (buckets * 3 < members * 4) buckets *= 2;
    return buckets;
}

// The mask works as a remainder only because bucket counts are powers of two: with 16 buckets it
// keeps the hash's low four bits.
std::size_t BucketOf(std::uint32_t hash, std::size_t bucketCount) { return hash & (bucketCount - 1); }

void LinkIntoBucket(JsonNode* object, JsonNode* member) {
    JsonNode*& head = object->buckets[BucketOf(member->keyHash, object->bucketCount)];
    member->next = head;
    head = member;
}

// Needs `keyHash` set on every item. Each `next` is rewritten, so the chains of an earlier table
// need no unlinking.
void BuildBuckets(NativeJsonArena& arena, JsonNode* object, std::size_t bucketCount) {
    object->buckets = arena.AllocateArray<JsonNode*>(bucketCount);
    // The heads must start null: the first member linked into a bucket takes that null as its
    // `next`, which ends the chain.
    std::memset(static_cast<void*>(object->buckets), 0, bucketCount * sizeof(JsonNode*));
    object->bucketCount = bucketCount;
    // Linked from last to first so that each chain lists members in insertion order.
    for (std::size_t i = object->count; i-- > 0;) LinkIntoBucket(object, object->items[i]);
}

void GrowList(NativeJsonArena& arena, JsonNode* container, std::size_t needed) {
    if (needed <= container->capacity) return;
    // Lists sized exactly by SetMembers or SetElements can start small: a full capacity of 3 grows
    // to 8, one of 10 to 20.
    std::size_t capacity = container->capacity < kFirstCapacity ? kFirstCapacity : container->capacity;
    while (capacity < needed) capacity *= 2;
    JsonNode** items = arena.AllocateArray<JsonNode*>(capacity);
    // An empty container may have null `items`, which memcpy must not be given even for zero
    // bytes.
    if (container->count)
        std::memcpy(static_cast<void*>(items), container->items, container->count * sizeof(JsonNode*));
    container->items = items;
    container->capacity = capacity;
}

// Two overlapping word loads from each side: the first and the last `sizeof(Word)` bytes.
template <typename Word>
bool SameWords(const char* a, const char* b, std::size_t size) {
    // `size` must lie between one and two words, or bytes in the middle go unread. For 12 bytes
    // and 8-byte words the loads cover bytes 0 to 7 and 4 to 11.
    Word a1, a2, b1, b2;
    std::memcpy(&a1, a, sizeof(Word));
    std::memcpy(&b1, b, sizeof(Word));
    std::memcpy(&a2, a + size - sizeof(Word), sizeof(Word));
    std::memcpy(&b2, b + size - sizeof(Word), sizeof(Word));
    return ((a1 ^ b1) | (a2 ^ b2)) == 0;
}

// Keys are mostly short names of similar length ("productTitle", "productPrice"): up to
// sixteen bytes compare without a library call.
bool SameBytes(const char* a, const char* b, std::size_t size) {
    if (size >= 8 && size <= 16) return SameWords<std::uint64_t>(a, b, size);
    if (size >= 4 && size < 8) return SameWords<std::uint32_t>(a, b, size);
    // Sizes one to three and above sixteen reach memcmp. Zero is answered first, as the pointer of
    // an empty key may be null.
    return size == 0 || std::memcmp(a, b, size) == 0;
}

bool SameKey(const JsonNode* member, std::string_view key) {
    return member->keySize == key.size() && SameBytes(member->key, key.data(), key.size());
}

}  // namespace

// 32-bit FNV-1a, which relies on unsigned overflow wrapping. Reading the bytes as unsigned char
// keeps those from 0x80 up from being sign-extended into the hash.
std::uint32_t HashKey(std::string_view key) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : key) hash = (hash ^ c) * 16777619u;
    return hash;
}

void ResetNode(JsonNode* node, int type) { node->ResetValue(type); }

// The two must be different nodes, since the last step empties `source`. The target's `keyHash`
// and `next` stay as they are, so its own object's table remains valid; the moved table does too,
// as it depends only on the children's keys.
void MoveValue(JsonNode* target, JsonNode* source) {
    target->type = source->type;
    target->hasNumber = source->hasNumber;
    target->integer = source->integer;  // the widest member of the value union
    target->text = source->text;
    target->textSize = source->textSize;
    target->items = source->items;
    target->count = source->count;
    target->capacity = source->capacity;
    target->buckets = source->buckets;
    target->bucketCount = source->bucketCount;
    // Runs for every type, so a node that is no container must hold a count of 0.
    for (std::size_t i = 0; i < target->count; ++i) target->items[i]->parent = target;
    ResetNode(source, kJsonNull);
}

JsonNode* FindMember(const JsonNode* object, std::string_view key) {
    if (object->type != kJsonObject) return nullptr;
    if (!object->buckets) {
        for (std::size_t i = 0; i < object->count; ++i)
            if (SameKey(object->items[i], key)) return object->items[i];
        return nullptr;
    }
    std::uint32_t hash = HashKey(key);
    // Comparing hashes first skips most strangers in the bucket cheaply; the key still decides,
    // because different keys can share a hash.
    for (JsonNode* member = object->buckets[BucketOf(hash, object->bucketCount)]; member; member = member->next)
        if (member->keyHash == hash && SameKey(member, key)) return member;
    return nullptr;
}

JsonNode* ChildAt(const JsonNode* container, std::size_t index) {
    if (container->type != kJsonArray && container->type != kJsonObject) return nullptr;
    return index < container->count ? container->items[index] : nullptr;
}

// For a, b, a with the values 1, 2, 3 the third member finds the first and hands over its value:
// the result is a = 3, b = 2, with count 2 and capacity 3.
void SetMembers(NativeJsonArena& arena, JsonNode* object, JsonNode* const* members, std::size_t count) {
    object->items = count ? arena.AllocateArray<JsonNode*>(count) : nullptr;
    object->capacity = count;
    object->count = 0;
    object->buckets = nullptr;
    object->bucketCount = 0;
    // Decided by the count before duplicates merge, so an object can end up with a table and few
    // members. FindMember therefore tests `buckets`, not the count.
    if (count > kLinearMembers) {
        object->bucketCount = BucketCountFor(count);
        object->buckets = arena.AllocateArray<JsonNode*>(object->bucketCount);
        std::memset(static_cast<void*>(object->buckets), 0, object->bucketCount * sizeof(JsonNode*));
    }
    for (std::size_t i = 0; i < count; ++i) {
        JsonNode* member = members[i];
        member->parent = object;
        JsonNode* earlier = nullptr;
        if (object->buckets) {
            member->keyHash = HashKey(member->Key());
            for (JsonNode* m = object->buckets[BucketOf(member->keyHash, object->bucketCount)]; m; m = m->next)
                if (m->keyHash == member->keyHash && SameKey(m, member->Key())) {
                    earlier = m;
                    break;
                }
        } else {
            // Only the members placed so far are searched, as `count` grows with each new key.
            for (std::size_t j = 0; j < object->count && !earlier; ++j)
                if (SameKey(object->items[j], member->Key())) earlier = object->items[j];
        }
        if (earlier) {
            MoveValue(earlier, member);
            continue;
        }
        object->items[object->count++] = member;
        if (object->buckets) LinkIntoBucket(object, member);
    }
}

void SetElements(NativeJsonArena& arena, JsonNode* array, JsonNode* const* elements, std::size_t count) {
    array->items = count ? arena.AllocateArray<JsonNode*>(count) : nullptr;
    if (count) std::memcpy(static_cast<void*>(array->items), elements, count * sizeof(JsonNode*));
    array->count = array->capacity = count;
    for (std::size_t i = 0; i < count; ++i) array->items[i]->parent = array;
}

JsonNode* PutMember(NativeJsonArena& arena, JsonNode* object, JsonNode* child) {
    if (JsonNode* existing = FindMember(object, child->Key())) {
        MoveValue(existing, child);
        return existing;
    }
    GrowList(arena, object, object->count + 1);
    object->items[object->count++] = child;
    child->parent = object;
    if (object->buckets) {
        child->keyHash = HashKey(child->Key());
        // The 13th member of a 16-bucket table (52 > 48) causes a rebuild with 32. The child is
        // already in `items`, so BuildBuckets links it too.
        if (object->count * 4 > object->bucketCount * 3)
            BuildBuckets(arena, object, object->bucketCount * 2);
        else
            LinkIntoBucket(object, child);
    } else if (object->count > kLinearMembers) {
        // The ninth member brings the first table. Members added while the object was small may
        // have no hash yet, so all are hashed before linking.
        for (std::size_t i = 0; i < object->count; ++i) object->items[i]->keyHash = HashKey(object->items[i]->Key());
        BuildBuckets(arena, object, BucketCountFor(object->count));
    }
    return child;
}

void InsertElement(NativeJsonArena& arena, JsonNode* array, std::size_t index, JsonNode* child) {
    GrowList(arena, array, array->count + 1);
    // The ranges overlap, hence memmove. With `index` equal to the count nothing moves and the
    // child is appended.
    std::memmove(static_cast<void*>(array->items + index + 1), array->items + index,
                 (array->count - index) * sizeof(JsonNode*));
    array->items[index] = child;
    ++array->count;
    child->parent = array;
}

// `index` must be below the count. An object keeps its table even when it shrinks to eight members
// or fewer.
void RemoveChild(JsonNode* container, std::size_t index) {
    JsonNode* child = container->items[index];
    if (container->buckets) {
        // Walking the address of each link treats the chain's head like any later member. The loop
        // ends only at the child, so the table must hold every listed member.
        JsonNode** link = &container->buckets[BucketOf(child->keyHash, container->bucketCount)];
        while (*link != child) link = &(*link)->next;
        *link = child->next;
    }
    std::memmove(static_cast<void*>(container->items + index), container->items + index + 1,
                 (container->count - index - 1) * sizeof(JsonNode*));
    --container->count;
    child->parent = nullptr;
    child->next = nullptr;
}

// Compares node addresses, not values; the count as result means not found.
std::size_t IndexOfChild(const JsonNode* container, const JsonNode* child) {
    for (std::size_t i = 0; i < container->count; ++i)
        if (container->items[i] == child) return i;
    return container->count;
}

// Uses a work list instead of recursion, so deep trees do not exhaust the call stack. The key of
// `source` itself is not copied, only those below it.
JsonNode* DeepCopy(NativeJsonArena& arena, const JsonNode* source) {
    JsonNode* top = arena.NewNode(kJsonNull);
    std::vector<std::pair<const JsonNode*, JsonNode*>> pending{{source, top}};
    while (!pending.empty()) {
        // Copied out by value, because pop_back and the later emplace_back would invalidate a
        // reference into the vector.
        auto [from, to] = pending.back();
        pending.pop_back();
        to->type = from->type;
        to->hasNumber = from->hasNumber;
        to->integer = from->integer;
        to->text = arena.CopyText(from->Text());
        to->textSize = from->textSize;
        if (from->type != kJsonArray && from->type != kJsonObject) continue;
        JsonNode** children = arena.AllocateArray<JsonNode*>(from->count);
        for (std::size_t i = 0; i < from->count; ++i) {
            // Children start as null nodes and get their values when their pair is popped. Their
            // keys must be set now, as SetMembers compares them.
            JsonNode* child = arena.NewNode(kJsonNull);
            child->key = arena.CopyText(from->items[i]->Key());
            child->keySize = from->items[i]->keySize;
            children[i] = child;
            pending.emplace_back(from->items[i], child);
        }
        if (from->type == kJsonObject)
            SetMembers(arena, to, children, from->count);
        else
            SetElements(arena, to, children, from->count);
    }
    return top;
}

}  // namespace corvanta::native_json
