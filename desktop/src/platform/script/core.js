// The framework's part of the page interface. It runs inside the interface factory, where
// `celdor` (what pages see as window.celdor) and `invoke(command, args)` are in scope.
celdor.invoke = invoke;
