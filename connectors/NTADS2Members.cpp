// Group membership both ways: the groups of a user, the members of a group through nested groups.

#include "connectors/NTADS2.h"

#include "platform/ldap/LdapConnection.h"

#include <QMap>
#include <QSet>

namespace ferrolin {

QStringList TNTADS2::EnumUser(const QString &ADSPath)
{
    ClearError();
    const TADsRef user = OpenUser(ADSPath);
    if (!user)
        return {};
    return EnumUser(user);
}

// Each group name is put behind the PathPrefix of the user, so the results are full paths through
// the same provider and server. The list stays empty when the read raises, because nothing is
// appended before the read has succeeded.
QStringList TNTADS2::EnumUser(const TADsRef &User)
{
    QStringList groups;
    if (!User)
        return groups;
    Run([&] {
        const std::optional<TLdapEntry> entry =
            User->Connection->Read(User->DN, {QStringLiteral("memberOf")});
        // This leaves only the lambda, which Run counts as success: a user without an entry gives
        // an empty list and no recorded error.
        if (!entry)
            return;
        for (const QString &group : entry->Texts(QStringLiteral("memberOf")))
            groups << User->PathPrefix + group;
    });
    return groups;
}

QStringList TNTADS2::ListGroupMembers(const QString &ADSPath)
{
    QStringList members;
    ClearError();
    const TADsRef group = OpenGroup(ADSPath);
    if (!group) {
        // Only these two codes become 201 with the path in the text; other failures stay as
        // OpenGroup recorded them.
        if (Lasterror == 0x80072030 || Lasterror == 0x80004002)
            SetError(201, QStringLiteral("The requested group cannot be located ") + ADSPath);
        return members;
    }
    QStringList names;
    std::vector<QString> classes;
    const bool read = Run([&] {
        const std::optional<TLdapEntry> entry =
            group->Connection->Read(group->DN, {QStringLiteral("member")});
        names = entry ? entry->Texts(QStringLiteral("member")) : QStringList();
        for (const QString &name : names) {
            const std::optional<TLdapEntry> member = group->Connection->Read(
                name, {QStringLiteral("objectClass"), QStringLiteral("structuralObjectClass")});
            // A member without an entry gets an empty class, which keeps classes and names at the
            // same indexes for the loop below.
            classes.push_back(member ? EntryClass(*member) : QString());
        }
    });
    if (!read)
        return members;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString path = group->PathPrefix + names[i];
        bool abort = false;
        if (OnGroupEnum)
            OnGroupEnum(*this, path, ADSPath, GetClassIndex(classes[size_t(i)]), FGroupIndex, abort);
        if (abort)
            break;
        members << QLatin1Char('{') + classes[size_t(i)] + QLatin1Char('}') + path;
    }
    return members;
}

// Walks the groups breadth first: nested groups join the end of pending, users go into the map.
QStringList TNTADS2::GetAllusers(const QString &ADSpath)
{
    // Sorted, each once, ignoring case (distinguished names ignore it).
    QMap<QString, QString> users;
    if (OnEnumStart)
        OnEnumStart(*this, AllIndex);
    QSet<QString> visited;
    QStringList pending{ADSpath};
    // The stop event follows whatever the walk raises.
    struct TStop
    {
        TNTADS2 &Self;
        ~TStop()
        {
            if (Self.OnEnumStop)
                Self.OnEnumStop(Self, AllIndex);
        }
    } stop{*this};
    while (!pending.isEmpty()) {
        const QString group = pending.takeFirst();
        // The key leaves out provider and server and ignores case, so groups that contain each
        // other are listed once and the walk ends.
        const QString key = ParsePath(group).DN.toLower();
        if (visited.contains(key))
            continue;
        visited.insert(key);
        for (const QString &entry : ListGroupMembers(group)) {
            // Takes everything after the first "}", so a name that itself holds "}" stays whole.
            const QString path = entry.section(QLatin1Char('}'), 1);
            if (entry.contains(QLatin1String("{user}")))
                users.insert(path.toLower(), path);
            else if (entry.contains(QLatin1String("{group}")))
                pending << path;
        }
    }
    return users.values();
}

bool TNTADS2::GroupMembers(const QString &ADSPath, qint32 Index, bool Recurse)
{
    // Set before the listing, because ListGroupMembers passes it to OnGroupEnum.
    FGroupIndex = Index;
    if (OnGroupStart)
        OnGroupStart(*this, FGroupIndex);
    bool listed = false;
    // With Recurse the answer is true only when a user was found; without it a member of any class
    // is enough.
    if (Recurse)
        listed = !GetAllusers(ADSPath).isEmpty();
    else
        listed = !ListGroupMembers(ADSPath).isEmpty();
    if (OnGroupStop)
        OnGroupStop(*this, FGroupIndex);
    return listed;
}

} // namespace ferrolin
