#include "python/equity/module/arguments.h"

#include "python/equity/module/python_ref.h"

namespace equity::module {
namespace {

constexpr std::array<const char*, kParameterCount> kNames{"hands", "seat_ids", "boards", "dead_cards",
                                                          "simulations"};
constexpr Py_ssize_t kRequired = 3;

// The type's __name__ (tp_name is not part of the stable ABI).
PyRef typeName(PyObject* object) {
    PyRef name(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__name__"));
    if (!name) {
        PyErr_Clear();
        return PyRef(PyUnicode_FromString("object"));
    }
    return name;
}

bool raiseCannotConvert(PyObject* object, const char* target) {
    PyRef name = typeName(object);
    if (!name) return false;
    PyErr_Format(PyExc_TypeError, "'%U' object cannot be converted to '%s'", name.get(), target);
    return false;
}

// A list-valued argument: any sequence but a str (a str passes the sequence
// test, but its characters are not cards). Yields an iterator.
PyRef iterateSequence(PyObject* object) {
    if (PyUnicode_Check(object)) {
        PyErr_SetString(PyExc_TypeError, "a str cannot be taken as a list");
        return PyRef();
    }
    if (!PySequence_Check(object)) {
        raiseCannotConvert(object, "Sequence");
        return PyRef();
    }
    return PyRef(PyObject_GetIter(object));
}

bool toText(PyObject* object, std::string& out) {
    if (!PyUnicode_Check(object)) return raiseCannotConvert(object, "str");
    PyRef bytes(PyUnicode_AsUTF8String(object));
    if (!bytes) return false;
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(bytes.get(), &data, &size) < 0) return false;
    out.assign(data, static_cast<std::size_t>(size));
    return true;
}

bool toTexts(PyObject* object, std::vector<std::string>& out) {
    PyRef iterator = iterateSequence(object);
    if (!iterator) return false;
    while (PyRef item{PyIter_Next(iterator.get())}) {
        std::string text;
        if (!toText(item.get(), text)) return false;
        out.push_back(std::move(text));
    }
    return !PyErr_Occurred();
}

// Re-raises a TypeError of one parameter's conversion with the parameter's
// name in front, keeping the original as its cause.
bool failParameter(Parameter parameter) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) return false;
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    PyRef typeRef(type);
    PyRef valueRef(value);
    PyRef tracebackRef(traceback);
    PyRef message(value ? PyObject_Str(value) : PyUnicode_FromString(""));
    if (!message) return false;
    if (traceback) PyException_SetTraceback(value, traceback);
    PyErr_Format(PyExc_TypeError, "argument '%s': %U", kNames[parameter], message.get());
    if (value) {
        PyObject* newType = nullptr;
        PyObject* newValue = nullptr;
        PyObject* newTraceback = nullptr;
        PyErr_Fetch(&newType, &newValue, &newTraceback);
        PyErr_NormalizeException(&newType, &newValue, &newTraceback);
        if (newValue) PyException_SetCause(newValue, valueRef.release());
        PyErr_Restore(newType, newValue, newTraceback);
    }
    return false;
}

bool finish(Parameter parameter, bool ok) { return ok ? true : failParameter(parameter); }

}  // namespace

const char* parameter_name(Parameter parameter) { return kNames[parameter]; }

bool bind_arguments(const char* function, PyObject* args, PyObject* kwargs, BoundArguments& bound) {
    bound.fill(nullptr);
    const Py_ssize_t given = PyTuple_Size(args);
    if (given < 0) return false;
    if (given > kParameterCount) {
        PyErr_Format(PyExc_TypeError, "%s() takes from %zd to %d positional arguments but %zd %s given", function,
                     kRequired, static_cast<int>(kParameterCount), given, given == 1 ? "was" : "were");
        return false;
    }
    for (Py_ssize_t i = 0; i < given; ++i) bound[static_cast<std::size_t>(i)] = PyTuple_GetItem(args, i);

    if (kwargs) {
        Py_ssize_t position = 0;
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        while (PyDict_Next(kwargs, &position, &key, &value)) {
            if (!PyUnicode_Check(key)) {
                PyErr_Format(PyExc_TypeError, "%s() keywords must be strings", function);
                return false;
            }
            std::size_t index = 0;
            while (index < kNames.size() && PyUnicode_CompareWithASCIIString(key, kNames[index]) != 0) ++index;
            if (index == kNames.size()) {
                PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", function, key);
                return false;
            }
            if (bound[index]) {
                PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", function,
                             kNames[index]);
                return false;
            }
            bound[index] = value;
        }
    }

    std::string missing;
    int missingCount = 0;
    for (Py_ssize_t i = 0; i < kRequired; ++i) {
        if (!bound[static_cast<std::size_t>(i)]) ++missingCount;
    }
    if (missingCount == 0) return true;
    // The runtime's list style: 'a'; 'a' and 'b'; 'a', 'b', and 'c'.
    int written = 0;
    for (Py_ssize_t i = 0; i < kRequired; ++i) {
        if (bound[static_cast<std::size_t>(i)]) continue;
        if (written > 0) {
            missing += missingCount == 2 ? " and " : (written == missingCount - 1 ? ", and " : ", ");
        }
        missing += std::string("'") + kNames[static_cast<std::size_t>(i)] + "'";
        ++written;
    }
    PyErr_Format(PyExc_TypeError, "%s() missing %d required positional %s: %s", function, missingCount,
                 missingCount == 1 ? "argument" : "arguments", missing.c_str());
    return false;
}

bool convert_text_lists(Parameter parameter, PyObject* object, std::vector<std::vector<std::string>>& out) {
    PyRef iterator = iterateSequence(object);
    if (!iterator) return finish(parameter, false);
    while (PyRef item{PyIter_Next(iterator.get())}) {
        std::vector<std::string> texts;
        if (!toTexts(item.get(), texts)) return finish(parameter, false);
        out.push_back(std::move(texts));
    }
    return finish(parameter, !PyErr_Occurred());
}

bool convert_text_list(Parameter parameter, PyObject* object, std::vector<std::string>& out) {
    return finish(parameter, toTexts(object, out));
}

bool convert_int64_list(Parameter parameter, PyObject* object, std::vector<std::int64_t>& out) {
    PyRef iterator = iterateSequence(object);
    if (!iterator) return finish(parameter, false);
    while (PyRef item{PyIter_Next(iterator.get())}) {
        PyRef index(PyNumber_Index(item.get()));
        if (!index) return finish(parameter, false);
        const long long value = PyLong_AsLongLong(index.get());
        if (value == -1 && PyErr_Occurred()) return finish(parameter, false);
        out.push_back(static_cast<std::int64_t>(value));
    }
    return finish(parameter, !PyErr_Occurred());
}

bool convert_uint64(Parameter parameter, PyObject* object, std::uint64_t& out) {
    PyRef index(PyNumber_Index(object));
    if (!index) return finish(parameter, false);
    const unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
    if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return finish(parameter, false);
    out = static_cast<std::uint64_t>(value);
    return true;
}

}  // namespace equity::module
