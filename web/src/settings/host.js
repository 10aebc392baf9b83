// The settings page's own commands, beside the shared list wrappers: each
// sends exactly the argument object the host reads and returns its promise.
import { invoke } from "../lib/ipc.js";

export const exportList = () => invoke("export_list", {});
export const usageSharing = () => invoke("usage_sharing", {});
export const setUsageSharing = (share) => invoke("set_usage_sharing", { share });

export const account = () => invoke("account", {});
export const requestSignInLink = (email) => invoke("request_sign_in_link", { email });
export const signInWithCode = (code) => invoke("sign_in_with_code", { code });
export const signOut = () => invoke("sign_out", {});

export const toggleShortcut = () => invoke("toggle_shortcut", {});
export const setToggleShortcut = (accelerator) => invoke("set_toggle_shortcut", { accelerator });
export const pauseToggleShortcut = (paused) => invoke("pause_toggle_shortcut", { paused });
