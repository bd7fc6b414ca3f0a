import { AppFrame } from '../shell';

/** The page: the app frame, which fills the window. */
export function App() {
  return <AppFrame />;
}
