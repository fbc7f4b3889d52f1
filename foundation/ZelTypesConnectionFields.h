#pragma once

// A field of a configuration record named at compile time, for the tables that write and read the
// records key by key: a member pointer names a field of the record itself, In<Sub, Field> a field of
// one of its sub-records (In<&TReaderConnection::Logon, &TConnectionLogon::UserName>).

#include <type_traits>

namespace ferrolin {

template<auto Sub, auto Field>
struct TSubField
{};

template<auto Sub, auto Field>
inline constexpr TSubField<Sub, Field> In{};

template<class M>
struct TFieldOf;

template<class C, class T>
struct TFieldOf<T C::*>
{
    using Class = C;
    using Type = T;
};

template<auto Sub, auto Field>
struct TFieldOf<TSubField<Sub, Field>>
{
    using Class = typename TFieldOf<decltype(Sub)>::Class;
    using Type = typename TFieldOf<decltype(Field)>::Type;
};

// The record a field belongs to, and the field's own type.
template<auto Member>
using FieldClass = typename TFieldOf<std::remove_const_t<decltype(Member)>>::Class;
template<auto Member>
using FieldType = typename TFieldOf<std::remove_const_t<decltype(Member)>>::Type;

template<class M>
struct TSubFieldAccess
{
    template<auto Member, class R>
    static auto &Of(R &Record)
    {
        return Record.*Member;
    }
};

template<auto Sub, auto Field>
struct TSubFieldAccess<TSubField<Sub, Field>>
{
    template<auto Member, class R>
    static auto &Of(R &Record)
    {
        return Record.*Sub.*Field;
    }
};

template<auto Member, class R>
auto &FieldIn(R &Record)
{
    return TSubFieldAccess<std::remove_const_t<decltype(Member)>>::template Of<Member>(Record);
}

} // namespace ferrolin
