// The page's one generation controller. When the page goes away, the running
// generation is abandoned: its request is aborted and the backend is asked
// to stop it.

import { useEffect, useState } from 'react';

import type { BackendClient } from '../lib/backendClient';
import { GenerationController, requestGenerationCancel } from '../lib/generationController';

export function useGenerationController(client: BackendClient): GenerationController {
  const [controller] = useState(() => new GenerationController());
  useEffect(
    () => () => {
      const ticket = controller.abandon();
      if (ticket) void requestGenerationCancel(client, ticket.id);
    },
    [controller, client],
  );
  return controller;
}
