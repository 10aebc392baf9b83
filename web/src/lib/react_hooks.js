// React for page modules outside this folder. Imported through here, React's
// module interop stays inside the shared page module, so no page script needs
// a runtime module of its own.
export {
  Component,
  memo,
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useMemo,
  useReducer,
  useRef,
  useState,
} from "react";
