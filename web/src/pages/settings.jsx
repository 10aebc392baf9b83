import "../settings.css";
import { mountPage } from "../lib/page.jsx";
import { SettingsPage } from "../settings/SettingsPage.jsx";

mountPage(<SettingsPage />);
