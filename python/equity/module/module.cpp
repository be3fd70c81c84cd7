// The fc_equity extension module: plo_double_board_equity and
// plo_double_board_equity_detail for the backend engine's Python runtime.
#include <Python.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "python/equity/engine/card.h"
#include "python/equity/engine/equity.h"
#include "python/equity/engine/hand_evaluator.h"
#include "python/equity/module/arguments.h"
#include "python/equity/module/python_ref.h"

namespace equity::module {
namespace {

constexpr const char* kModuleName = "fc_equity";
constexpr const char* kVersion = "0.4.0";

// Everything a call needs, copied out of the Python objects while the
// interpreter lock is held.
struct CallInput {
    std::vector<std::vector<std::string>> hands;
    std::vector<std::int64_t> seatIds;
    std::vector<std::vector<std::string>> boards;
    std::vector<std::string> deadCards;
    std::uint64_t simulations = 2000;
};

bool raiseValueError(const std::string& message) {
    PyErr_SetString(PyExc_ValueError, message.c_str());
    return false;
}

bool convert(PyObject* args, PyObject* kwargs, const char* function, CallInput& in) {
    BoundArguments bound;
    if (!bind_arguments(function, args, kwargs, bound)) return false;
    if (!convert_text_lists(kHands, bound[kHands], in.hands)) return false;
    if (!convert_int64_list(kSeatIds, bound[kSeatIds], in.seatIds)) return false;
    if (!convert_text_lists(kBoards, bound[kBoards], in.boards)) return false;
    if (bound[kDeadCards] && !convert_text_list(kDeadCards, bound[kDeadCards], in.deadCards)) return false;
    if (bound[kSimulations] && !convert_uint64(kSimulations, bound[kSimulations], in.simulations)) return false;
    return true;
}

platform::Result<std::vector<Card>, std::string> parseBoard(std::size_t index, const std::vector<std::string>& texts) {
    // A board holds at most five cards; more would leave no room to deal.
    if (texts.size() > static_cast<std::size_t>(kBoardCards)) {
        return platform::Err{"board " + std::to_string(index) + " has " + std::to_string(texts.size()) +
                             " cards, expected 0..=" + std::to_string(kBoardCards)};
    }
    return parse_cards(texts);
}

bool validate(const CallInput& in, EquityRequest& request) {
    if (in.hands.size() != in.seatIds.size()) return raiseValueError("hands and seat_ids must have equal length");
    if (in.boards.size() != 2) return raiseValueError("PLO requires exactly 2 boards");
    auto hands = parse_hands(in.hands);
    if (!hands) return raiseValueError(hands.error());
    auto board0 = parseBoard(0, in.boards[0]);
    if (!board0) return raiseValueError(board0.error());
    auto board1 = parseBoard(1, in.boards[1]);
    if (!board1) return raiseValueError(board1.error());
    auto dead = parse_cards(in.deadCards);
    if (!dead) return raiseValueError(dead.error());
    request.hands = std::move(hands).value();
    request.seatIds = in.seatIds;
    request.board0 = std::move(board0).value();
    request.board1 = std::move(board1).value();
    request.deadCards = std::move(dead).value();
    request.simulations = in.simulations;
    return true;
}

PyObject* toDict(const SeatPercents& percents) {
    PyRef dict(PyDict_New());
    if (!dict) return nullptr;
    for (const auto& [seat, percent] : percents) {
        PyRef key(PyLong_FromLongLong(seat));
        PyRef value(PyFloat_FromDouble(percent));
        if (!key || !value || PyDict_SetItem(dict.get(), key.get(), value.get()) < 0) return nullptr;
    }
    return dict.release();
}

// One call of either function; `detail` selects the (share, board0, board1)
// tuple over the share dict alone.
PyObject* run(PyObject* args, PyObject* kwargs, const char* function, bool detail) {
    try {
        CallInput in;
        if (!convert(args, kwargs, function, in)) return nullptr;
        EquityRequest request;
        if (!validate(in, request)) return nullptr;

        // The computation touches nothing of the runtime: other Python
        // threads run meanwhile. No exception may cross the lock boundary.
        BoardEquities boards;
        bool outOfMemory = false;
        bool failed = false;
        Py_BEGIN_ALLOW_THREADS
        try {
            boards = compute_board_equities(request);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        } catch (...) {
            failed = true;
        }
        Py_END_ALLOW_THREADS
        if (outOfMemory) return PyErr_NoMemory();
        if (failed) {
            PyErr_SetString(PyExc_RuntimeError, "equity computation failed");
            return nullptr;
        }

        const SeatPercents share = combine_boards(boards.board0, boards.board1);
        PyRef shareDict(toDict(share));
        if (!shareDict) return nullptr;
        if (!detail) return shareDict.release();
        PyRef board0Dict(toDict(boards.board0));
        if (!board0Dict) return nullptr;
        PyRef board1Dict(toDict(boards.board1));
        if (!board1Dict) return nullptr;
        return PyTuple_Pack(3, shareDict.get(), board0Dict.get(), board1Dict.get());
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    } catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "equity computation failed");
        return nullptr;
    }
}

PyObject* ploDoubleBoardEquity(PyObject*, PyObject* args, PyObject* kwargs) {
    return run(args, kwargs, "plo_double_board_equity", false);
}

PyObject* ploDoubleBoardEquityDetail(PyObject*, PyObject* args, PyObject* kwargs) {
    return run(args, kwargs, "plo_double_board_equity_detail", true);
}

PyMethodDef kEquityMethod{
    "plo_double_board_equity", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(ploDoubleBoardEquity)),
    METH_VARARGS | METH_KEYWORDS,
    "plo_double_board_equity(hands, seat_ids, boards, dead_cards=..., simulations=2000)\n--\n\n"};

PyMethodDef kDetailMethod{
    "plo_double_board_equity_detail",
    reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(ploDoubleBoardEquityDetail)),
    METH_VARARGS | METH_KEYWORDS,
    "plo_double_board_equity_detail(hands, seat_ids, boards, dead_cards=..., simulations=2000)\n--\n\n"
    "Same computation as `plo_double_board_equity`, returning\n"
    "`(share, board0, board1)` \u2014 three `{seat_id: pct}` maps from ONE loop.\n"
    "This is what the double-board equity badge draws (per-board cells) and\n"
    "ranks on (share). See docs/DOUBLE_BOARD_EQUITY.md."};

// m_size 0, not -1: with -1 a sub-interpreter would get a copy of the module
// without the initialiser running, and the interpreter check below would
// never see it.
PyModuleDef kModuleDef{PyModuleDef_HEAD_INIT, kModuleName, "", 0, nullptr, nullptr, nullptr, nullptr, nullptr};

std::int64_t gFirstInterpreter = -1;
PyObject* gModule = nullptr;  // kept for re-initialisation in the same interpreter

// Appends `name` to the module's __all__, then sets the attribute.
bool addExport(PyObject* module, const char* name, PyObject* value) {
    PyRef all(PyObject_GetAttrString(module, "__all__"));
    if (!all) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
        PyErr_Clear();
        all = PyRef(PyList_New(0));
        if (!all || PyObject_SetAttrString(module, "__all__", all.get()) < 0) return false;
    }
    PyRef nameText(PyUnicode_FromString(name));
    if (!nameText || PyList_Append(all.get(), nameText.get()) < 0) return false;
    return PyObject_SetAttrString(module, name, value) == 0;
}

bool addFunction(PyObject* module, PyMethodDef* method) {
    PyRef moduleName(PyUnicode_FromString(kModuleName));
    if (!moduleName) return false;
    PyRef function(PyCFunction_NewEx(method, module, moduleName.get()));
    return function && addExport(module, method->ml_name, function.get());
}

PyObject* initModule() {
    PyInterpreterState* interpreter = PyInterpreterState_Get();
    const std::int64_t id = PyInterpreterState_GetID(interpreter);
    if (id < 0) return nullptr;
    if (gFirstInterpreter < 0) {
        gFirstInterpreter = id;
    } else if (id != gFirstInterpreter) {
        PyErr_SetString(PyExc_ImportError, "fc_equity does not support sub-interpreters");
        return nullptr;
    }
    if (gModule) {
        Py_INCREF(gModule);
        return gModule;
    }

    try {
        HandValueTable::instance();  // build the tables now, not inside the first call
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    }

    PyRef module(PyModule_Create(&kModuleDef));
    if (!module) return nullptr;
    if (!addFunction(module.get(), &kEquityMethod)) return nullptr;
    if (!addFunction(module.get(), &kDetailMethod)) return nullptr;
    PyRef version(PyUnicode_FromString(kVersion));
    if (!version || !addExport(module.get(), "__version__", version.get())) return nullptr;

    Py_INCREF(module.get());
    gModule = module.get();
    return module.release();
}

}  // namespace
}  // namespace equity::module

PyMODINIT_FUNC PyInit_fc_equity(void) { return equity::module::initModule(); }
