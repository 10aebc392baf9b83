import "../panel.css";
import { mountPage } from "../lib/page.jsx";
import { PanelPage } from "../panel/PanelPage.jsx";

mountPage(<PanelPage />);
