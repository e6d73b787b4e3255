// Gives readable streams async iteration (`values()` and `for await`) where
// the web view lacks it, as the Streams standard defines it: a reader-based
// iterator that releases its lock when the stream ends or fails, and on an
// early return (or a throw out of the loop) cancels the stream unless
// `preventCancel` was asked for. The PDF library iterates its text-content
// stream this way.
(function () {
  "use strict";
  if (typeof ReadableStream !== "function" || typeof Symbol === "undefined" || !Symbol.asyncIterator) return;
  var proto = ReadableStream.prototype;
  if (typeof proto[Symbol.asyncIterator] === "function" && typeof proto.values === "function") return;

  var AsyncIteratorPrototype = Object.getPrototypeOf(Object.getPrototypeOf(async function* () {}).prototype);

  function values(options) {
    var preventCancel = !!(options && options.preventCancel);
    var reader = this.getReader();
    var finished = false;
    var ongoing = null;

    function done(value) {
      return { value: value, done: true };
    }
    function release() {
      if (reader) {
        try {
          reader.releaseLock();
        } catch (e) {
          // a lock already given up
        }
        reader = null;
      }
    }
    function nextStep() {
      if (finished) return Promise.resolve(done(undefined));
      return reader.read().then(
        function (result) {
          if (result.done) {
            finished = true;
            release();
            return done(undefined);
          }
          return { value: result.value, done: false };
        },
        function (err) {
          finished = true;
          release();
          throw err;
        },
      );
    }
    function returnStep(value) {
      if (finished) return Promise.resolve(done(value));
      finished = true;
      if (preventCancel) {
        release();
        return Promise.resolve(done(value));
      }
      var cancelled = reader.cancel(value);
      release();
      return cancelled.then(function () {
        return done(value);
      });
    }
    // Calls are queued one after another, as the standard's "ongoing promise" does.
    function queue(step) {
      var run = ongoing ? ongoing.then(step, step) : step();
      ongoing = run.then(
        function () {},
        function () {},
      );
      return run;
    }

    var iterator = Object.create(AsyncIteratorPrototype);
    iterator.next = function () {
      return queue(nextStep);
    };
    iterator["return"] = function (value) {
      return queue(function () {
        return returnStep(value);
      });
    };
    return iterator;
  }

  Object.defineProperty(proto, "values", { value: values, writable: true, configurable: true });
  Object.defineProperty(proto, Symbol.asyncIterator, { value: values, writable: true, configurable: true });
})();
