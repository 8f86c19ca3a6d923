/*
 * Picks the proof from the followed mode and selection alone and sends nothing itself; the waiter
 * sends the query.
 */
#include "tools/client/drawn_barrier.h"

#include "protocol/protocol.h"

DrawnBarrier drawnBarrier(const ViewerModel& model)
{
    DrawnBarrier barrier;
    if (!model.known) {
        return barrier;
    }
    switch (model.mode) {
    case ModeTaper:
    case ModeBend:
        barrier.proof = ProofByReplies;
        barrier.query = protocolQueryMessage();
        return barrier;
    case ModeSurface:
    case ModeFfd:
        // A selection that would get no reply keeps the default barrier with its empty query,
        // since awaiting a reply would only run into the timeout.
        if (protocolQueryAnswered(model.mode, model.selPoint, model.selCoord)) {
            barrier.proof = ProofByReplies;
            barrier.query = protocolSelectMessage(model.selPoint, model.selCoord);
        }
        return barrier;
    default:
        // No query is answered, and none changes anything.
        barrier.proof = ProofByKernelCount;
        barrier.query = protocolQueryMessage();
        return barrier;
    }
}
