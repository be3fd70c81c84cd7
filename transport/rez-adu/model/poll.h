#pragma once
// Shared helpers of the model handles: the close reason of a cell and the
// mapping of a cell poll onto a model result.
#include <optional>

#include "transport/rez-adu/error.h"
#include "transport/runtime/wake.h"
#include "transport/zazudezu/cell.h"

namespace rez_adu::model {

using zazudezu::Poll;
using zazudezu::Waiter;
template <class T = void>
using Task = transport::rt::Task<T>;

// The error a closed cell reports: the recorded one, else Dropped.
inline Error closeReason(const std::optional<Error>& e) { return e ? *e : Error(Error::Kind::Dropped); }

template <class T>
Res<T> fail(Error e) { return Err{std::move(e)}; }

// A reader's poll: the check's result when ready, Dropped when the cell closed
// and the check found nothing (an error would have been found), else pending.
template <class R, class G>
Poll<Res<R>> finishPoll(zazudezu::CellPoll<Res<R>, G>&& p) {
    using S = typename zazudezu::CellPoll<Res<R>, G>::State;
    switch (p.state) {
        case S::Ready: return std::move(*p.value);
        case S::Closed: return Res<R>(Err{Error(Error::Kind::Dropped)});
        case S::Pending: break;
    }
    return std::nullopt;
}

}  // namespace rez_adu::model
